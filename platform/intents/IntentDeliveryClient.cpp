#include "platform/intents/IntentDeliveryClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/FileDescriptor.h"
#include "platform/intents/IntentDeliveryProtocol.h"
#include "platform/intents/IntentDeliverySocket.h"

namespace platform {
namespace {

// A host application that takes longer than this to answer is reported, not waited for.
constexpr int kReplyTimeoutMilliseconds = 2000;

DeliveryOutcome send(const std::string& line) {
  using Status = DeliveryOutcome::Status;
  const std::string path = IntentDeliverySocket::path();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return {Status::failed, "the socket path is too long: " + path};
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return {Status::failed, std::strerror(errno)};
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ENOENT || errno == ECONNREFUSED) {
      return {Status::notListening, "no host application is listening at " + path};
    }
    return {Status::failed,
            "cannot reach the host application: " + std::string(std::strerror(errno))};
  }
  const std::string request = line + "\n";
  // A host application that refuses the peer answers and closes before it
  // reads the request, so its answer can be waiting even when sending failed.
  const bool sent = ::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(request.size());

  std::string reply;
  char buffer[256];
  while (reply.find('\n') == std::string::npos && reply.size() < kMaxDeliveryLineBytes) {
    pollfd waiting{socket.get(), POLLIN, 0};
    if (::poll(&waiting, 1, kReplyTimeoutMilliseconds) <= 0) {
      return {Status::failed, "the host application did not answer in time"};
    }
    const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (count <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(count));
  }
  reply = reply.substr(0, reply.find('\n'));
  if (reply.rfind(kDeliveryRefusedPrefix, 0) == 0) {
    return {Status::refused, reply.substr(std::strlen(kDeliveryRefusedPrefix))};
  }
  if (!sent) return {Status::failed, "the host application closed the connection"};
  if (reply == kDeliveryAccepted) return {Status::delivered, {}};
  return {Status::failed, "the host application gave no answer"};
}

}  // namespace

DeliveryOutcome IntentDeliveryClient::deliverIntent(std::string_view typeName) {
  return send(std::string(kIntentMessagePrefix) + std::string(typeName));
}

DeliveryOutcome IntentDeliveryClient::openURL(std::string_view url) {
  return send(std::string(kOpenURLMessagePrefix) + std::string(url));
}

std::ostream& operator<<(std::ostream& out, const DeliveryOutcome& outcome) {
  switch (outcome.status) {
    case DeliveryOutcome::Status::delivered:
      return out << "delivered";
    case DeliveryOutcome::Status::refused:
      return out << "refused by the host application: " << outcome.detail;
    case DeliveryOutcome::Status::notListening:
      return out << "not delivered: " << outcome.detail;
    case DeliveryOutcome::Status::failed:
      return out << "not delivered: " << outcome.detail;
  }
  return out;
}

}  // namespace platform
