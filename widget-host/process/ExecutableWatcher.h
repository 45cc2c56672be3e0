#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/foundation/DirectoryWatch.h"

namespace platform {

// Notices that an executable was rebuilt: a linker or an install wrote a new
// file at its path. A new file is reported once it has been left alone for a
// moment, so a restart never starts a file half written.
class ExecutableWatcher {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ExecutableWatcher(std::string path);

  // Readable when the executable's folder changed: then call `rebuilt`.
  int descriptor() const { return watch_.descriptor(); }
  // True once, when a new file at the path has settled.
  bool rebuilt(Clock::time_point now);
  // When to call `rebuilt` again even though the descriptor stays quiet.
  std::optional<Clock::time_point> settlesAt() const;

  // How long a new file must stay unchanged before it counts.
  static constexpr std::chrono::milliseconds kSettle{250};

 private:
  struct Identity {
    long long device = -1, inode = -1, size = -1, modifiedNanoseconds = -1;
    bool operator==(const Identity&) const = default;
  };
  Identity look() const;

  std::string path_;
  std::string name_;
  DirectoryWatch watch_;
  Identity running_;
  std::optional<Clock::time_point> lastEvent_;
};

}  // namespace platform
