#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform {

// Notices that a process wrote to a shared key-value suite, by the content
// of every suite under the device root (not by file times, which SQLite also
// moves when a reader closes).
class SharedSuiteWatcher {
 public:
  // The first `changed` compares against the suites as they are now.
  SharedSuiteWatcher();
  // True when any suite's content changed since the last call.
  bool changed();

 private:
  static std::map<std::string, std::uint64_t> look();
  std::map<std::string, std::uint64_t> last_;
};

}  // namespace platform
