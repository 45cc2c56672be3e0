/*
 * Detects writes to the shared suites by comparing fresh content fingerprints, keyed by suite
 * name, with those of the previous look.
 */
#include "platform/host/screen/SharedSuiteWatcher.h"

#include "platform/foundation/UserDefaults.h"

namespace platform {

SharedSuiteWatcher::SharedSuiteWatcher() : last_(look()) {}

std::map<std::string, std::uint64_t> SharedSuiteWatcher::look() {
  std::map<std::string, std::uint64_t> fingerprints;
  for (const auto& name : UserDefaults::suiteNames()) {
    if (const auto suite = UserDefaults::initWithSuiteName(name)) fingerprints[name] = suite->contentFingerprint();
  }
  return fingerprints;
}

bool SharedSuiteWatcher::changed() {
  auto now = look();
  // Whole maps are compared, so a suite that appears or disappears counts as a change too.
  const bool different = now != last_;
  last_ = std::move(now);
  return different;
}

}  // namespace platform
