/*
 * Splits a byte stream into lines through one buffer that next() drains and fill() tops up. A line
 * already buffered is returned before more is read, so a passed deadline matters only when no
 * complete line is waiting. End of input and a half-skipped line are remembered between calls.
 */
#include "platform/widgets/LineReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// The buffer can exceed the line limit by up to one chunk before next() checks it.
constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

LineReader::LineReader(int fd, std::size_t maximumLineBytes)
    : fd_(fd), maximumLineBytes_(maximumLineBytes) {}

LineReader::Result LineReader::next(std::optional<Deadline> deadline) {
  for (;;) {
    // Starting at scanned_ keeps a line that arrives in many chunks from being searched from its
    // beginning each time.
    const void* found =
        buffer_.empty() ? nullptr
                        : std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_);
    if (found != nullptr) {
      const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
      const bool wasDiscarding = discarding_;
      discarding_ = false;
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      scanned_ = 0;
      // This newline ended a line already reported as tooLong, so its tail is dropped and the
      // search goes on behind it.
      if (wasDiscarding) continue;
      // With a limit of 10, a 12-byte line that arrived whole is refused here; its newline is
      // already consumed, so nothing remains to skip.
      if (line.size() > maximumLineBytes_) return {Status::tooLong, {}};
      return {Status::line, std::move(line)};
    }
    scanned_ = buffer_.size();
    if (discarding_) {
      buffer_.clear();
      scanned_ = 0;
    } else if (buffer_.size() > maximumLineBytes_) {
      // Refuse now; what is left of the line is skipped as it arrives.
      buffer_.clear();
      scanned_ = 0;
      discarding_ = true;
      return {Status::tooLong, {}};
    }
    if (ended_) {
      if (buffer_.empty() || discarding_) return {Status::endOfInput, {}};
      std::string line = std::move(buffer_);
      buffer_.clear();
      scanned_ = 0;
      return {Status::line, std::move(line)};
    }
    if (const auto status = fill(deadline)) return {*status, {}};
  }
}

std::optional<LineReader::Status> LineReader::fill(std::optional<Deadline> deadline) {
  if (deadline) {
    for (;;) {
      // Rounds down, so less than 1 ms left counts as timed out. Recomputed on each pass, so
      // interrupted polls do not extend the deadline.
      const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (remaining.count() <= 0) return Status::timedOut;
      pollfd descriptor{.fd = fd_, .events = POLLIN, .revents = 0};
      const int ready = ::poll(&descriptor, 1, static_cast<int>(remaining.count()));
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) return Status::failed;
    }
  }
  char chunk[kChunkBytes];
  for (;;) {
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(got));
      return std::nullopt;
    }
    if (got == 0) {
      // Reported as progress so that next() can hand out an unterminated last line before
      // endOfInput.
      ended_ = true;
      return std::nullopt;
    }
    if (errno == EINTR) continue;
    // A non-blocking descriptor that poll woke for nothing: try again later.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    return Status::failed;
  }
}

std::ostream& operator<<(std::ostream& out, LineReader::Status status) {
  switch (status) {
    case LineReader::Status::line:
      return out << "line";
    case LineReader::Status::tooLong:
      return out << "tooLong";
    case LineReader::Status::endOfInput:
      return out << "endOfInput";
    case LineReader::Status::timedOut:
      return out << "timedOut";
    case LineReader::Status::failed:
      return out << "failed";
  }
  return out;
}

}  // namespace platform
