#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/PollLoop.h"

namespace platform {

// The host application's end of the intent delivery socket. It accepts
// connections only from processes of its own user, serves every connection
// at once without blocking, and gives each a deadline for its whole
// exchange, so no peer can hold up another or the host application's loop.
// A message is acted on only once its peer has committed to it.
class IntentDeliveryListener {
 public:
  struct Message {
    enum class Kind { intent, openURL };
    Kind kind;
    std::string value;  // the intent's type name, or the URL
    bool operator==(const Message&) const = default;
  };
  // Nothing when the message is (or would be) obeyed, or the reason not.
  using Verdict = std::optional<std::string>;
  // Gives a committed message's verdict to its peer, at once or later on the
  // loop's thread; once is enough, and a peer gone meanwhile hears nothing.
  using Answer = std::function<void(const Verdict&)>;
  struct Handler {
    // Whether the message would be obeyed; changes nothing.
    std::function<Verdict(const Message&)> check;
    // Obeys a committed message and answers: at once, or once the one who
    // carries it out has said how it went. On a refusal nothing has changed.
    std::function<void(const Message&, Answer)> perform;
  };
  // Where refusals are reported (the host application logs them).
  using Log = std::function<void(const std::string&)>;

  // A peer has this long from being accepted to committing its message.
  static constexpr std::chrono::milliseconds kPeerDeadline{1000};
  // A committed message is answered within this long, or its peer is told
  // nothing and knows only that the message was taken.
  static constexpr std::chrono::milliseconds kAnswerDeadline{5000};
  // Peers served at once; more wait to be accepted until one is done.
  static constexpr std::size_t kMaxPeers = 64;

  // Binds the socket; nothing, with `error` set, when it cannot (another host
  // application listens, or the directory is not private).
  static std::unique_ptr<IntentDeliveryListener> listen(Log log, Handler handler,
                                                        std::string& error);
  ~IntentDeliveryListener();
  IntentDeliveryListener(const IntentDeliveryListener&) = delete;
  IntentDeliveryListener& operator=(const IntentDeliveryListener&) = delete;

  // The listener as an event source; it must outlive the loop's use of it.
  PollLoop::Source source();

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  struct Peer {
    Peer(int fd, Deadline deadline, std::uint64_t id) : socket(fd), deadline(deadline), id(id) {}
    FileDescriptor socket;
    Deadline deadline;
    std::uint64_t id;
    ucred credentials{};
    std::string input;
    std::optional<Message> checked;  // answered "ready", waiting for the commit
    bool committed = false;          // being carried out, waiting for its answer
    bool finished = false;
  };

  IntentDeliveryListener(int fd, std::string path, Log log, Handler handler)
      : socket_(fd), path_(std::move(path)), log_(std::move(log)), handler_(std::move(handler)) {}
  // Hands a committed message to the handler with the way to answer it.
  void perform(Peer& peer);
  void answer(std::uint64_t peerId, const Verdict& verdict);
  int prepare(std::vector<pollfd>& descriptors) const;
  void dispatch(std::span<const pollfd> ready);
  void acceptPeers();
  void admit(int connection);
  // Takes in what the peer sent; true when it has closed its end.
  bool readFrom(Peer& peer);
  void withdraw(Peer& peer);
  void process(Peer& peer);
  void expire(Peer& peer);
  void finish(Peer& peer, const std::string& answer);
  void refuse(Peer& peer, const std::string& reason, const std::string& logged);

  FileDescriptor socket_;
  std::string path_;
  Log log_;
  Handler handler_;
  std::list<Peer> peers_;
  std::uint64_t nextPeerId_ = 0;
  // Answers that come after the listener is gone find this expired.
  std::shared_ptr<IntentDeliveryListener*> self_ = std::make_shared<IntentDeliveryListener*>(this);
};

}  // namespace platform
