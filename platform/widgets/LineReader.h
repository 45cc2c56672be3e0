#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace platform {

// Reads newline-terminated lines from a file descriptor it does not own, in
// chunks, never holding more than about `maximumLineBytes` of one line: a
// longer line is reported as such and the rest of it skipped unread.
class LineReader {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  enum class Status { line, tooLong, endOfInput, timedOut, failed };
  struct Result {
    Status status;
    // The line without its newline, for `line`.
    std::string line;
  };

  LineReader(int fd, std::size_t maximumLineBytes);

  // The next line; with a deadline, `timedOut` once it passes without one.
  // A last line without a newline counts as a line.
  Result next(std::optional<Deadline> deadline = std::nullopt);

 private:
  // Reads one chunk into the buffer; the status to return, or nothing on progress.
  std::optional<Status> fill(std::optional<Deadline> deadline);

  int fd_;
  std::size_t maximumLineBytes_;
  std::string buffer_;
  // Bytes of `buffer_` already known to hold no newline.
  std::size_t scanned_ = 0;
  // True while skipping the remainder of an over-long line.
  bool discarding_ = false;
  bool ended_ = false;
};

std::ostream& operator<<(std::ostream& out, LineReader::Status status);

}  // namespace platform
