#include "platform/intents/IntentDeliveryListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/intents/IntentDeliveryProtocol.h"
#include "platform/intents/IntentDeliverySocket.h"

namespace platform {
namespace {

// A peer that sends nothing for this long is dropped, so it cannot hold up others.
constexpr int kPeerTimeoutMilliseconds = 1000;

bool fillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a live process already accepts connections at the path.
bool someoneListens(const sockaddr_un& address) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool connected =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return connected;
}

void reply(int connection, const std::string& line) {
  const std::string text = line + "\n";
  (void)::send(connection, text.data(), text.size(), MSG_NOSIGNAL);
}

// Reads one line of at most kMaxDeliveryLineBytes; nothing on timeout,
// end of input or an over-long line.
std::optional<std::string> readLine(int connection) {
  std::string line;
  char buffer[128];
  while (line.size() <= kMaxDeliveryLineBytes) {
    const auto newline = line.find('\n');
    if (newline != std::string::npos) return line.substr(0, newline);
    pollfd waiting{connection, POLLIN, 0};
    if (::poll(&waiting, 1, kPeerTimeoutMilliseconds) <= 0) return std::nullopt;
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(count));
  }
  return std::nullopt;
}

std::optional<IntentDeliveryListener::Message> parse(const std::string& line) {
  using Kind = IntentDeliveryListener::Message::Kind;
  const std::string intent = kIntentMessagePrefix;
  const std::string open = kOpenURLMessagePrefix;
  if (line.rfind(intent, 0) == 0)
    return IntentDeliveryListener::Message{Kind::intent, line.substr(intent.size())};
  if (line.rfind(open, 0) == 0)
    return IntentDeliveryListener::Message{Kind::openURL, line.substr(open.size())};
  return std::nullopt;
}

// Names a peer in logs without trusting anything it sent.
std::string describe(const ucred& peer) {
  return "pid " + std::to_string(peer.pid) + ", uid " + std::to_string(peer.uid);
}

}  // namespace

std::unique_ptr<IntentDeliveryListener> IntentDeliveryListener::listen(Log log,
                                                                       std::string& error) {
  const auto path = IntentDeliverySocket::preparedPath();
  if (!path) {
    error = "cannot make a private directory for the intent socket under the device root";
    return nullptr;
  }
  sockaddr_un address{};
  if (!fillAddress(*path, address)) {
    error = "the intent socket path is too long: " + *path;
    return nullptr;
  }
  struct stat existing {};
  if (::lstat(path->c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      error = *path + " exists and is not a socket";
      return nullptr;
    }
    if (someoneListens(address)) {
      error = "another host application already listens at " + *path;
      return nullptr;
    }
    // A socket left behind by a host application that is gone.
    ::unlink(path->c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  const mode_t previousMask = ::umask(0177);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(previousMask);
  if (!bound || ::listen(fd, 16) != 0) {
    error = "cannot listen at " + *path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<IntentDeliveryListener>(
      new IntentDeliveryListener(fd, *path, std::move(log)));
}

IntentDeliveryListener::~IntentDeliveryListener() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

bool IntentDeliveryListener::serveOne(int timeoutMilliseconds, const Handler& handler) {
  pollfd waiting{fd_, POLLIN, 0};
  if (::poll(&waiting, 1, timeoutMilliseconds) <= 0) return false;
  const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return false;
  serveConnection(connection, handler);
  ::close(connection);
  return true;
}

void IntentDeliveryListener::serveConnection(int connection, const Handler& handler) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
    log_("refused a peer whose credentials cannot be read");
    reply(connection, std::string(kDeliveryRefusedPrefix) + "unknown peer");
    return;
  }
  if (peer.uid != ::geteuid()) {
    log_("refused a peer of another user (" + describe(peer) + ")");
    reply(connection, std::string(kDeliveryRefusedPrefix) + "peer of another user");
    return;
  }
  const auto line = readLine(connection);
  if (!line) {
    log_("refused an unreadable or over-long message (" + describe(peer) + ")");
    reply(connection, std::string(kDeliveryRefusedPrefix) + "unreadable message");
    return;
  }
  const auto message = parse(*line);
  if (!message) {
    log_("refused an unknown message (" + describe(peer) + ")");
    reply(connection, std::string(kDeliveryRefusedPrefix) + "unknown message");
    return;
  }
  if (const auto refusal = handler(*message)) {
    log_("refused " + std::string(message->kind == Message::Kind::intent ? "intent" : "link") +
         " (" + describe(peer) + "): " + *refusal);
    reply(connection, std::string(kDeliveryRefusedPrefix) + *refusal);
    return;
  }
  reply(connection, kDeliveryAccepted);
}

}  // namespace platform
