#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A program a test starts. It dies with the test process (even one killed by
// a timeout), and the destructor kills and reaps it if it still runs, so no
// test leaves a process behind however it fails.
class ChildProcess {
 public:
  // Starts `argv` (argv[0] is looked up on PATH); its stdout and stderr go to
  // `outputPath`, or nowhere when empty. Throws when it cannot start.
  explicit ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath = "",
                        int extraDescriptor = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits up to `limit` for it to end; its wait status, or nothing if it still runs.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  // SIGTERM, then waits up to five seconds; its wait status, or nothing.
  std::optional<int> terminate();
  void kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct CommandResult {
  int status;          // the exit status, or -1 when it did not exit in time
  std::string output;  // stdout and stderr
};

// Runs a command to its end (at most `limit`) and gives what it printed.
CommandResult runCommand(const std::vector<std::string>& argv,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));

// The path of `program` on PATH; nothing when it is not installed.
std::optional<std::string> findProgram(const std::string& program);

// Polls until `done` holds or `limit` passes; `between` runs at each turn
// (a test's own main loop, say).
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(5),
                const std::function<void()>& between = {});

}  // namespace testsupport
