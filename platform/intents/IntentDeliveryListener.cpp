#include "platform/intents/IntentDeliveryListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/intents/IntentDeliveryProtocol.h"
#include "platform/intents/IntentDeliverySocket.h"

namespace platform {
namespace {

// On Linux `sun_path` has 108 bytes and the terminating zero needs one, so a path of 107
// characters fits and one of 108 is turned down.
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
  // To a live listener this probe is a peer that leaves without a message, which `withdraw` drops
  // without logging.
  const bool connected =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return connected;
}

// Answers are a few bytes into an empty socket buffer: sent without waiting,
// and a peer that does not read them loses only its own answer.
void reply(int connection, const std::string& line) {
  // MSG_NOSIGNAL turns writing to a closed peer into an error; otherwise SIGPIPE would by default
  // end the process.
  const std::string text = line + "\n";
  (void)::send(connection, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The first line in `input`, taken out of it; nothing while it is incomplete.
std::optional<std::string> takeLine(std::string& input) {
  // Text after the newline stays for the next call, so two lines that arrive together are handled
  // one by one; a bare newline yields an empty line, not nothing.
  const auto newline = input.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::string line = input.substr(0, newline);
  input.erase(0, newline + 1);
  return line;
}

std::string kindName(const IntentDeliveryListener::Message& message) {
  return message.kind == IntentDeliveryListener::Message::Kind::intent ? "intent" : "link";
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

std::unique_ptr<IntentDeliveryListener> IntentDeliveryListener::listen(Log log, Handler handler,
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
  // lstat does not follow links, so a symbolic link here counts as a foreign file and is left in
  // place.
  if (::lstat(path->c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      error = *path + " exists and is not a socket";
      return nullptr;
    }
    // Asked before the unlink below, which would otherwise cut a running host application off from
    // new clients.
    if (someoneListens(address)) {
      error = "another host application already listens at " + *path;
      return nullptr;
    }
    // A socket left behind by a host application that is gone.
    ::unlink(path->c_str());
  }
  // Nonblocking because `acceptPeers` calls accept until it fails; a blocking socket would stall
  // the loop once the backlog is empty.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // bind creates the socket file with 0777 less the mask, so 0177 leaves 0600. The mask belongs to
  // the whole process and is put back straight after.
  const mode_t previousMask = ::umask(0177);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(previousMask);
  if (!bound || ::listen(fd, 16) != 0) {
    // Built before the close, which may overwrite errno.
    error = "cannot listen at " + *path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<IntentDeliveryListener>(
      new IntentDeliveryListener(fd, *path, std::move(log), std::move(handler)));
}

// With the file gone, a client's connect fails with ENOENT and is reported as `notListening`.
IntentDeliveryListener::~IntentDeliveryListener() { ::unlink(path_.c_str()); }

PollLoop::Source IntentDeliveryListener::source() {
  return {[this](std::vector<pollfd>& descriptors) { return prepare(descriptors); },
          [this](std::span<const pollfd> ready) { dispatch(ready); }};
}

int IntentDeliveryListener::prepare(std::vector<pollfd>& descriptors) const {
  // At capacity, new peers wait in the backlog until a deadline frees a place.
  if (peers_.size() < kMaxPeers) descriptors.push_back({socket_.get(), POLLIN, 0});
  if (peers_.empty()) return -1;
  Deadline earliest = peers_.front().deadline;
  for (const Peer& peer : peers_) {
    // Answered from outside the loop's dispatch: it is dropped at once.
    if (peer.finished) return 0;
    descriptors.push_back({peer.socket.get(), POLLIN, 0});
    earliest = std::min(earliest, peer.deadline);
  }
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(earliest - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void IntentDeliveryListener::dispatch(std::span<const pollfd> ready) {
  for (const pollfd& descriptor : ready) {
    if (descriptor.revents == 0) continue;
    if (descriptor.fd == socket_.get()) {
      acceptPeers();
      continue;
    }
    for (Peer& peer : peers_) {
      if (peer.socket.get() == descriptor.fd && !peer.finished && readFrom(peer)) withdraw(peer);
    }
  }
  // Deadlines come after the reads, so a commit that is already waiting gets handled first.
  const Deadline now = std::chrono::steady_clock::now();
  for (Peer& peer : peers_) {
    if (!peer.finished && peer.deadline <= now) expire(peer);
  }
  // Erased only now, after both loops: until then a finished peer keeps its descriptor open, so
  // its number cannot be reused by a connection accepted in this pass and be matched to an old
  // `ready` entry.
  peers_.remove_if([](const Peer& peer) { return peer.finished; });
}

void IntentDeliveryListener::acceptPeers() {
  while (peers_.size() < kMaxPeers) {
    const int connection = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) return;
    admit(connection);
  }
}

void IntentDeliveryListener::admit(int connection) {
  Peer& peer = peers_.emplace_back(connection, std::chrono::steady_clock::now() + kPeerDeadline,
                                   ++nextPeerId_);
  socklen_t length = sizeof peer.credentials;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer.credentials, &length) != 0) {
    refuse(peer, "unknown peer", "refused a peer whose credentials cannot be read");
  } else if (peer.credentials.uid != ::geteuid()) {
    refuse(peer, "peer of another user",
           "refused a peer of another user (" + describe(peer.credentials) + ")");
  }
}

// Drains the socket, handing each chunk to `process` before reading on. A peer that sends its
// message and "go" and closes at once can therefore still be obeyed: its lines finish the exchange
// before the end of input is seen, and the result is false.
bool IntentDeliveryListener::readFrom(Peer& peer) {
  char buffer[256];
  while (!peer.finished) {
    const ssize_t count = ::recv(peer.socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (count > 0) {
      peer.input.append(buffer, static_cast<std::size_t>(count));
      process(peer);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
  }
  return false;
}

void IntentDeliveryListener::withdraw(Peer& peer) {
  // The peer left before committing: its message is dropped.
  if (peer.checked && !peer.committed) {
    log_("dropped " + kindName(*peer.checked) + " " + peer.checked->value +
         ": its peer left without committing (" + describe(peer.credentials) + ")");
  }
  peer.finished = true;
}

void IntentDeliveryListener::process(Peer& peer) {
  while (!peer.finished) {
    // Once committed, nothing the peer sends changes what is being done.
    if (peer.committed) {
      peer.input.clear();
      return;
    }
    const auto line = takeLine(peer.input);
    if (!line) {
      if (peer.input.size() > kMaxDeliveryLineBytes) {
        refuse(peer, "unreadable message",
               "refused an unreadable or over-long message (" + describe(peer.credentials) + ")");
      }
      return;
    }
    if (!peer.checked) {
      const auto message = parse(*line);
      if (!message) {
        refuse(peer, "unknown message",
               "refused an unknown message (" + describe(peer.credentials) + ")");
      } else if (const auto refusal = handler_.check(*message)) {
        refuse(
            peer, *refusal,
            "refused " + kindName(*message) + " (" + describe(peer.credentials) + "): " + *refusal);
      } else {
        peer.checked = *message;
        reply(peer.socket.get(), kDeliveryReady);
      }
    } else if (*line != kDeliveryCommit) {
      refuse(peer, "unknown message",
             "refused an unknown message (" + describe(peer.credentials) + ")");
    } else {
      perform(peer);
    }
  }
}

void IntentDeliveryListener::perform(Peer& peer) {
  peer.committed = true;
  peer.deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  const std::weak_ptr<IntentDeliveryListener*> listener = self_;
  const std::uint64_t id = peer.id;
  handler_.perform(*peer.checked, [listener, id](const Verdict& verdict) {
    if (const auto alive = listener.lock()) (*alive)->answer(id, verdict);
  });
}

void IntentDeliveryListener::answer(std::uint64_t peerId, const Verdict& verdict) {
  for (Peer& peer : peers_) {
    if (peer.id != peerId || peer.finished || !peer.committed) continue;
    if (verdict) {
      refuse(peer, *verdict,
             "could not act on " + kindName(*peer.checked) + " " + peer.checked->value + " (" +
                 describe(peer.credentials) + "): " + *verdict);
    } else {
      finish(peer, kDeliveryAccepted);
    }
    return;
  }
}

void IntentDeliveryListener::expire(Peer& peer) {
  if (peer.committed) {
    // What was asked may have been done: no refusal, only silence.
    log_("gave no answer on " + kindName(*peer.checked) + " " + peer.checked->value + " within " +
         std::to_string(kAnswerDeadline.count()) + " ms (" + describe(peer.credentials) + ")");
    peer.finished = true;
    return;
  }
  // Closing the reading side first settles the race with a late commit: the
  // peer's "go" is either already here, or its sending fails and the peer
  // knows nothing was done.
  ::shutdown(peer.socket.get(), SHUT_RD);
  static_cast<void>(readFrom(peer));
  if (peer.finished) return;
  refuse(peer, "too slow",
         "dropped a peer that did not finish within " + std::to_string(kPeerDeadline.count()) +
             " ms (" + describe(peer.credentials) + ")");
}

void IntentDeliveryListener::finish(Peer& peer, const std::string& answer) {
  reply(peer.socket.get(), answer);
  peer.finished = true;
}

void IntentDeliveryListener::refuse(Peer& peer, const std::string& reason,
                                    const std::string& logged) {
  log_(logged);
  finish(peer, std::string(kDeliveryRefusedPrefix) + reason);
}

}  // namespace platform
