#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

// A plain TCP connection to a port of 127.0.0.1, closed with it; a read waits
// at most five seconds.
class LoopbackConnection {
 public:
  explicit LoopbackConnection(int port);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  bool send(std::string_view bytes);
  // Everything the server sends until it closes (or five seconds pass without a byte).
  std::string readToEnd();

 private:
  int fd_;
  bool connected_ = false;
};

// The status of an HTTP/1.1 response, 0 when it is none.
int statusOf(const std::string& response);

// The header line that carries a server's secret.
std::string secretHeader(const std::string& secret);

// Reads what a server's event stream (GET /events) sends, on a thread of its own, as it comes.
class EventStreamReader {
 public:
  EventStreamReader(int port, const std::string& secret);
  bool has(const std::string& text);
  bool ended() const { return ended_; }
  void hangUp();

 private:
  LoopbackConnection connection_;
  std::mutex mutex_;
  std::string received_;
  std::atomic<bool> ended_{false};
  std::jthread reading_;
};

}  // namespace testsupport
