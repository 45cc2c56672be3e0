#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/widgets/LineReader.h"

namespace platform {

// One running extension executable, spoken to through pipes on its stdin and
// stdout (its stderr is the host's). Every wait is bounded by a deadline.
class ExtensionProcess {
 public:
  using Deadline = LineReader::Deadline;
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // Starts `executable` with the host's environment plus `environment`
  // (which wins); nothing, with `error` set, when it cannot be started.
  static std::unique_ptr<ExtensionProcess> spawn(const std::string& executable,
                                                 const Environment& environment,
                                                 std::size_t maximumLineBytes, std::string& error);

  ~ExtensionProcess();
  ExtensionProcess(const ExtensionProcess&) = delete;
  ExtensionProcess& operator=(const ExtensionProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Writes the line and a newline; false when the deadline passes or the pipe is gone.
  bool writeLine(std::string_view line, Deadline deadline);
  // The next line of its output, bounded in size and time.
  LineReader::Result readLine(Deadline deadline);
  // Closes its stdin, which asks it to finish.
  void closeInput();
  // Its wait status once it has exited, or nothing when the deadline passes first.
  std::optional<int> waitForExit(Deadline deadline);
  // Kills it (if still running) and reaps it.
  void kill();

  // "exited with status 3", "was killed by signal 11 (Segmentation fault)".
  static std::string describeWaitStatus(int status);

 private:
  ExtensionProcess(pid_t pid, int input, int output, std::size_t maximumLineBytes);

  pid_t pid_;
  int input_;   // its stdin, our writing end; -1 once closed
  int output_;  // its stdout, our reading end
  LineReader reader_;
  std::optional<int> waitStatus_;
};

}  // namespace platform
