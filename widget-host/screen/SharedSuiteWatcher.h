#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/UserDefaultsReader.h"
#include "widget-host/screen/DirectoryWatch.h"

namespace platform {

// Notices at once that a process published: a committed write to a shared
// key-value suite, or a file written into an App Group container. The kernel
// reports changes to the suites' files (inotify); a write is confirmed by the
// suite's data version on a kept read-only connection, so a reader's own
// traffic on the files, or a transaction not yet committed, is no publish.
// While nothing happens it does nothing: no file is opened, read or synced.
class SharedSuiteWatcher {
 public:
  // Watches the device root as it is now; the first `changed` compares against it.
  SharedSuiteWatcher();

  // Readable when something may have changed: then call `changed`.
  int descriptor() const { return watch_.descriptor(); }
  // True when a suite's content or a container's file changed since the last call.
  bool changed();
  // A write seen but not yet committed: call `changed` again after this long
  // even when the descriptor stays quiet.
  std::optional<std::chrono::milliseconds> recheckAfter() const;

 private:
  void watchFolders();
  bool suiteCommitted(const std::string& suite);

  DirectoryWatch watch_;
  std::string preferences_;
  std::string appGroups_;
  std::map<std::string, std::optional<UserDefaultsReader::Version>> versions_;
  // Suites with a write whose commit was not visible yet, and how many more looks they get.
  std::map<std::string, int> pending_;
};

}  // namespace platform
