#include "tests/support/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

LoopbackConnection::LoopbackConnection(int port)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const timeval patience{5, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}

LoopbackConnection::~LoopbackConnection() { ::close(fd_); }

bool LoopbackConnection::send(std::string_view bytes) {
  // True only when one call takes all the bytes; MSG_NOSIGNAL makes a closed peer a false result
  // instead of a SIGPIPE that would end the test process.
  return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

std::string LoopbackConnection::readToEnd() {
  std::string received;
  char chunk[4096];
  ssize_t count;
  while ((count = ::recv(fd_, chunk, sizeof chunk, 0)) > 0)
    received.append(chunk, std::size_t(count));
  return received;
}

int statusOf(const std::string& response) {
  // The digits follow the nine characters of the prefix, so "HTTP/1.1 404 Not Found" gives 404.
  return response.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(response.substr(9, 3)) : 0;
}

std::string secretHeader(const std::string& secret) {
  return "X-Melodrift-Secret: " + secret + "\r\n";
}

EventStreamReader::EventStreamReader(int port, const std::string& secret) : connection_(port) {
  connection_.send("GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                   secretHeader(secret) + "\r\n");
  reading_ = std::jthread([this] {
    char chunk[4096];
    ssize_t count;
    // The five-second read limit ends a quiet stream too: it counts as ended.
    while ((count = ::recv(connection_.fd(), chunk, sizeof chunk, 0)) > 0) {
      std::lock_guard lock(mutex_);
      received_.append(chunk, std::size_t(count));
    }
    ended_ = true;
  });
}

bool EventStreamReader::has(const std::string& text) {
  std::lock_guard lock(mutex_);
  return received_.find(text) != std::string::npos;
}

// Shutdown wakes a blocked recv but keeps the descriptor open; reading_ is declared after
// connection_, so the thread is joined before the socket closes.
void EventStreamReader::hangUp() { ::shutdown(connection_.fd(), SHUT_RDWR); }

}  // namespace testsupport
