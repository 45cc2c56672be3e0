#include "platform/intents/IntentDeliveryClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>

#include "platform/foundation/FileDescriptor.h"
#include "platform/intents/IntentDeliveryProtocol.h"
#include "platform/intents/IntentDeliverySocket.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using Status = DeliveryOutcome::Status;

// A host application that has not answered "ready" by then is reported as not
// reached, and the message is never committed.
constexpr std::chrono::milliseconds kReadyDeadline{2000};
// Once committed, the host application acts (its store may wait out a busy
// writer) before it answers.
constexpr std::chrono::milliseconds kResultDeadline{10000};

// One line from the host application; nothing on timeout or end of input.
std::optional<std::string> receiveLine(int socket, std::string& pending,
                                       Clock::time_point deadline) {
  char buffer[256];
  while (pending.find('\n') == std::string::npos) {
    if (pending.size() >= kMaxDeliveryLineBytes) return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd waiting{socket, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
    if (count <= 0) return std::nullopt;
    pending.append(buffer, static_cast<std::size_t>(count));
  }
  const auto newline = pending.find('\n');
  std::string line = pending.substr(0, newline);
  pending.erase(0, newline + 1);
  return line;
}

bool sendLine(int socket, const std::string& line) {
  const std::string text = line + "\n";
  return ::send(socket, text.data(), text.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(text.size());
}

std::optional<DeliveryOutcome> refusal(const std::string& line) {
  if (line.rfind(kDeliveryRefusedPrefix, 0) != 0) return std::nullopt;
  return DeliveryOutcome{Status::refused, line.substr(std::strlen(kDeliveryRefusedPrefix))};
}

DeliveryOutcome send(const std::string& message) {
  const auto readyBy = Clock::now() + kReadyDeadline;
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
  // A host application that refuses the peer answers and closes before it
  // reads the message, so its answer can be waiting even when sending failed.
  const bool sent = sendLine(socket.get(), message);
  std::string pending;
  const auto ready = receiveLine(socket.get(), pending, readyBy);
  if (ready) {
    if (auto refused = refusal(*ready)) return *std::move(refused);
  }
  if (!sent) return {Status::failed, "the host application closed the connection"};
  if (!ready) return {Status::failed, "the host application did not answer in time"};
  if (*ready != kDeliveryReady) return {Status::failed, "the host application gave no answer"};
  // The commit: once it is sent the host application acts; when it cannot be
  // sent (the host application gave up on us), nothing is done.
  if (Clock::now() >= readyBy || !sendLine(socket.get(), kDeliveryCommit)) {
    return {Status::failed, "the host application did not take the message in time"};
  }
  const auto result = receiveLine(socket.get(), pending, Clock::now() + kResultDeadline);
  if (!result) {
    return {Status::unconfirmed, "the host application took the message but did not confirm it"};
  }
  if (auto refused = refusal(*result)) return *std::move(refused);
  if (*result == kDeliveryAccepted) return {Status::delivered, {}};
  return {Status::unconfirmed, "the host application took the message but gave no answer"};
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
    case DeliveryOutcome::Status::unconfirmed:
      return out << "handed over, unconfirmed: " << outcome.detail;
  }
  return out;
}

std::string describe(const DeliveryOutcome& outcome) {
  std::ostringstream text;
  text << outcome;
  return text.str();
}

}  // namespace platform
