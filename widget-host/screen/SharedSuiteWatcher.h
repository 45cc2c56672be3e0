#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/DirectoryWatch.h"
#include "platform/foundation/UserDefaultsReader.h"

namespace platform {

// Notices at once that a process published: a committed write to a shared
// key-value suite, or a file written into an App Group container. The kernel
// reports changes to the suites' files (inotify); a write is confirmed by the
// suite's data version on a kept read-only connection, so a reader's own
// traffic on the files, or a transaction not yet committed, is no publish.
// While nothing happens it does nothing: no file is opened, read or synced.
// A publish writes the cover, then the record: a cover is reported once its
// record follows, or after a short wait for one, so a track change is one
// change showing both, never the new cover under the old title first.
class SharedSuiteWatcher {
 public:
  // Watches the device root as it is now; the first `changed` compares against it.
  SharedSuiteWatcher();

  // Readable when something may have changed: then call `changed`.
  int descriptor() const { return watch_.descriptor(); }
  // True when a suite's content or a container's file changed since the last call.
  bool changed();
  // A write seen but not yet committed, or a cover waiting for its record: call
  // `changed` again after this long even when the descriptor stays quiet.
  std::optional<std::chrono::milliseconds> recheckAfter() const;
  // How long a cover waits for its record.
  static constexpr std::chrono::milliseconds kCoverWait{100};

 private:
  void watchFolders();
  bool suiteCommitted(const std::string& suite);

  DirectoryWatch watch_;
  std::string preferences_;
  std::string appGroups_;
  std::map<std::string, std::optional<UserDefaultsReader::Version>> versions_;
  // Suites with a write whose commit was not visible yet, and how many more looks they get.
  std::map<std::string, int> pending_;
  // A container's file changed with no record since: reported by then at the latest.
  std::optional<std::chrono::steady_clock::time_point> coverDue_;
};

}  // namespace platform
