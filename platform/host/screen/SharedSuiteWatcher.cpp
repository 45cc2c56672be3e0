#include "platform/host/screen/SharedSuiteWatcher.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsReader.h"

namespace platform {

SharedSuiteWatcher::SharedSuiteWatcher() : last_(look()) {}

std::map<std::string, std::uint64_t> SharedSuiteWatcher::look() {
  std::map<std::string, std::uint64_t> fingerprints;
  for (const auto& name : UserDefaults::suiteNames()) {
    // Read-only, as the extension reads: watching never writes to a suite.
    if (const auto fingerprint = UserDefaultsReader::contentFingerprint(name)) {
      fingerprints[name] = *fingerprint;
    }
  }
  return fingerprints;
}

bool SharedSuiteWatcher::changed() {
  auto now = look();
  const bool different = now != last_;
  last_ = std::move(now);
  return different;
}

}  // namespace platform
