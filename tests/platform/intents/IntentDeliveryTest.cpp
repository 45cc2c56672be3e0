/*
 * Runs the intent delivery client and listener against each other over a Unix socket in a
 * temporary device root. A sender writes one line, the listener's first handler checks it, the
 * listener answers that it is ready, and only after the sender commits with "go" does the second
 * handler perform it. DeliveryTest serves the listener on its own thread and records what was
 * checked, performed and logged; RawPeer stands in for senders that break off, stall or send
 * nonsense. The later tests make their own listener or have none. In the fixture nothing is served
 * until serve() is called, and pause() has to come before the next serve().
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/intents/IntentDeliveryClient.h"
#include "platform/intents/IntentDeliveryListener.h"
#include "platform/intents/IntentDeliveryProtocol.h"
#include "platform/intents/IntentDeliverySocket.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

using Message = IntentDeliveryListener::Message;
using Status = DeliveryOutcome::Status;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// For tests that need a listener but look at no messages. An empty verdict means accepted, both
// from the check and in the answer; a text would be the reason for refusing.
const IntentDeliveryListener::Handler kNoHandler{
    [](const Message&) { return std::nullopt; },
    [](const Message&, const IntentDeliveryListener::Answer& answer) { answer(std::nullopt); }};

// A connection to the socket that speaks the protocol by hand.
class RawPeer {
 public:
  // A failed connect is kept in connected_ and not thrown, so that a test can assert on it.
  RawPeer() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, IntentDeliverySocket::path().c_str());
    connected_ = ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a closed connection into a failed send; without it SIGPIPE would
  // end the whole test program. Tests rely on the false to learn that the listener has hung up.
  bool send(const std::string& bytes) {
    return ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // What arrives within two seconds, up to a newline or the end.
  std::string receive() {
    std::string text;
    char byte = 0;
    pollfd waiting{fd_.get(), POLLIN, 0};
    // The wait starts afresh for each byte. The newline is taken off the socket but not returned,
    // so the next call reads the next line. An empty result can mean silence, a closed connection
    // or an empty line.
    while (::poll(&waiting, 1, 2000) > 0 && ::recv(fd_.get(), &byte, 1, 0) == 1 && byte != '\n') {
      text += byte;
    }
    return text;
  }

 private:
  FileDescriptor fd_;
  bool connected_ = false;
};

// A listener served by its own loop on a thread, as a host application would.
class DeliveryTest : public ::testing::Test {
 protected:
  // The handlers given here run inside the loop, so on the serving thread, and reach the lists
  // only through record().
  void SetUp() override {
    std::string error;
    listener_ = IntentDeliveryListener::listen(
        [this](const std::string& line) { record(log_, line); },
        {[this](const Message& message) -> IntentDeliveryListener::Verdict {
           record(checked_, message);
           if (message == Message{Message::Kind::intent, "SkipNextIntent"}) return std::nullopt;
           if (message == Message{Message::Kind::openURL, "myapp://now-playing"})
             return std::nullopt;
           return "unknown " +
                  std::string(message.kind == Message::Kind::intent ? "intent" : "link");
         },
         [this](const Message& message, const IntentDeliveryListener::Answer& answer) {
           record(performed_, message);
           // Answers at once, after recording. A sender that hears it was delivered can therefore
           // count on the entry in performed_.
           answer(std::nullopt);
         }},
        error);
    ASSERT_NE(listener_, nullptr) << error;
    loop_.add(listener_->source());
  }
  // A std::thread destroyed while joinable ends the program, and the serving thread uses members
  // that are about to go.
  void TearDown() override { pause(); }

  void serve() {
    // Set before the thread starts, or the thread could read false and leave its loop at once.
    // Assigning over a thread that still runs would end the program, hence pause() first.
    serving_ = true;
    server_ = std::thread([this] {
      while (serving_) loop_.runOnce(20);
    });
  }
  // Stops serving, as a host application busy elsewhere would.
  void pause() {
    // The flag is read between turns, so the join waits for the turn under way. A second call
    // finds nothing to join.
    serving_ = false;
    if (server_.joinable()) server_.join();
  }
  // One mutex guards all three lists, which the serving thread fills while the test reads.
  template <typename T>
  void record(std::vector<T>& into, const T& item) {
    const std::lock_guard lock(mutex_);
    into.push_back(item);
  }
  // Returns a copy made under the lock, since a push_back on the serving thread may move the
  // elements at any time.
  template <typename T>
  std::vector<T> read(const std::vector<T>& from) {
    const std::lock_guard lock(mutex_);
    return from;
  }

  // Members are destroyed in reverse order: the loop goes before the listener whose source it
  // holds, and the device root with the socket in it goes last.
  testsupport::TemporaryDeviceRoot root_;
  std::unique_ptr<IntentDeliveryListener> listener_;
  PollLoop loop_;
  std::atomic<bool> serving_{false};
  std::thread server_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<Message> checked_;
  std::vector<Message> performed_;
};

TEST_F(DeliveryTest, DeliversKnownMessagesAndRefusesOthersWithALogLine) {
  struct Case {
    const char* name;
    std::function<DeliveryOutcome()> send;
    Status status;
  };
  const Case cases[] = {
      {"known intent", [] { return IntentDeliveryClient::deliverIntent("SkipNextIntent"); },
       Status::delivered},
      {"deep link", [] { return IntentDeliveryClient::openURL("myapp://now-playing"); },
       Status::delivered},
      {"unknown intent", [] { return IntentDeliveryClient::deliverIntent("RmRfIntent"); },
       Status::refused},
      {"other link", [] { return IntentDeliveryClient::openURL("file:///etc/passwd"); },
       Status::refused},
  };
  serve();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The lists grow from row to row, so each row compares with the counts from just before it.
    const auto logged = read(log_).size();
    const auto performed = read(performed_).size();
    const auto outcome = row.send();
    EXPECT_EQ(outcome.status, row.status) << outcome;
    EXPECT_EQ(read(log_).size() - logged, row.status == Status::refused ? 1u : 0u);
    EXPECT_EQ(read(performed_).size() - performed, row.status == Status::delivered ? 1u : 0u);
  }
}

TEST_F(DeliveryTest, RefusesOverLongAndMalformedLinesUnperformed) {
  serve();
  // The first line is too long at 7 + 4096 + 1 = 4104 bytes, the second has an unknown verb, and
  // the third follows a known intent with something other than the commit.
  for (const std::string& line :
       {"intent " + std::string(4096, 'A') + "\n", std::string("launch rockets\n"),
        std::string("intent SkipNextIntent\nlaunch\n")}) {
    RawPeer peer;
    ASSERT_TRUE(peer.connected());
    peer.send(line);
    std::string answer = peer.receive();
    // Only the third line gets this far: its intent is accepted before the bad second line is
    // read, so the refusal is the next answer.
    if (answer == kDeliveryReady) answer = peer.receive();
    EXPECT_EQ(answer.rfind(kDeliveryRefusedPrefix, 0), 0u) << answer;
  }
  // Once the thread has stopped, nothing can be added to the lists between the two checks.
  pause();
  EXPECT_TRUE(read(performed_).empty());
  EXPECT_EQ(read(log_).size(), 3u);
}

TEST_F(DeliveryTest, APeerDrippingBytesDelaysNoOneAndIsDroppedAtItsDeadline) {
  serve();
  RawPeer dripper;
  ASSERT_TRUE(dripper.connected());
  std::atomic<bool> dropped{false};
  std::thread drip([&] {
    // Sends 21 bytes 100 ms apart, about 2.1 seconds in all, and no newline, so the line is never
    // complete. A failed send means that the listener has already hung up.
    for (const char byte : std::string("intent SkipNextIntent")) {
      if (!dripper.send(std::string(1, byte))) break;
      std::this_thread::sleep_for(milliseconds(100));
    }
    dropped = dripper.receive().rfind(kDeliveryRefusedPrefix, 0) == 0;
  });
  const auto started = steady_clock::now();
  for (int delivery = 0; delivery < 5; ++delivery) {
    const auto outcome = IntentDeliveryClient::deliverIntent("SkipNextIntent");
    EXPECT_EQ(outcome.status, Status::delivered) << outcome;
    std::this_thread::sleep_for(milliseconds(50));
  }
  // Generous: served alongside the dripper, the deliveries wait on nothing.
  EXPECT_LT(steady_clock::now() - started,
            IntentDeliveryListener::kPeerDeadline + milliseconds(250) + 5 * milliseconds(50));
  // Joined before dropped is read, because the refusal may arrive long after the five deliveries
  // are done.
  drip.join();
  EXPECT_TRUE(dropped);
  EXPECT_EQ(read(performed_).size(), 5u);
}

TEST_F(DeliveryTest, AMessageItsSenderGaveUpOnIsNeverPerformed) {
  const Message skip{Message::Kind::intent, "SkipNextIntent"};
  struct Case {
    const char* name;
    std::function<void()> sender;
  };
  const Case cases[] = {
      // The client's own deadline passes while the host application is busy.
      {"host busy",
       [this] {
         const auto outcome = IntentDeliveryClient::deliverIntent("SkipNextIntent");
         EXPECT_EQ(outcome.status, Status::failed) << outcome;
         // Serving starts only after the client has given up. Its line still waits in the socket
         // and gets checked, but no commit follows.
         serve();
       }},
      {"ready, then left",
       [this] {
         serve();
         RawPeer peer;
         peer.send("intent SkipNextIntent\n");
         // The peer ends here without sending "go", although it was told that the listener is
         // ready.
         EXPECT_EQ(peer.receive(), kDeliveryReady);
       }},
      // A commit after the host application's deadline cannot be sent.
      {"late commit",
       [this] {
         serve();
         RawPeer peer;
         peer.send("intent SkipNextIntent\n");
         EXPECT_EQ(peer.receive(), kDeliveryReady);
         std::this_thread::sleep_for(IntentDeliveryListener::kPeerDeadline + milliseconds(300));
         EXPECT_FALSE(peer.send("go\n"));
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    row.sender();
    // Gives the loop time to handle what is left; a message wrongly performed would show up within
    // it.
    std::this_thread::sleep_for(milliseconds(100));
    // The next row starts its own thread, and the first one needs a listener that nobody serves.
    pause();
    // Shows that the message did arrive and was checked. Otherwise an empty performed_ would prove
    // nothing.
    EXPECT_EQ(read(checked_).back(), skip);
    EXPECT_TRUE(read(performed_).empty());
  }
}

TEST_F(DeliveryTest, RefusesAPeerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer under another uid";
  // Open the directory and socket to everyone, as a careless set-up would, so
  // only the credential check stands between the peer and the player.
  const std::string path = IntentDeliverySocket::path();
  ASSERT_EQ(::chmod(path.substr(0, path.rfind('/')).c_str(), 0777), 0);
  ASSERT_EQ(::chmod((root_.path() + "/run").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(root_.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  serve();
  // The serving thread exists only in the parent. The child acts as the sender and leaves through
  // _exit, so it runs none of the test program's clean-up.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group has to change first, since setgid would fail once root is given up. Exit code 3
    // tells a failed switch from a wrong outcome, which gives 1.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const auto result = IntentDeliveryClient::deliverIntent("SkipNextIntent");
    ::_exit(result.status == Status::refused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
  pause();
  // The refusal comes before the check handler, so a foreign peer's message never reaches the
  // application's code.
  EXPECT_TRUE(read(checked_).empty());
  const auto log = read(log_);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("another user"), std::string::npos);
}

TEST(IntentDelivery, SaysSoWhenNoHostApplicationListens) {
  testsupport::TemporaryDeviceRoot root;
  const auto outcome = IntentDeliveryClient::deliverIntent("SkipNextIntent");
  EXPECT_EQ(outcome.status, Status::notListening);
  EXPECT_NE(outcome.detail.find("no host application"), std::string::npos);
}

TEST(IntentDelivery, TheSocketDirectoryIsPrivate) {
  testsupport::TemporaryDeviceRoot root;
  std::string error;
  const auto listener =
      IntentDeliveryListener::listen([](const std::string&) {}, kNoHandler, error);
  ASSERT_NE(listener, nullptr) << error;
  const std::string path = IntentDeliverySocket::path();
  struct stat info {};
  ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second host application cannot take the socket over.
  EXPECT_EQ(IntentDeliveryListener::listen([](const std::string&) {}, kNoHandler, error), nullptr);
  // The first listener must still be alive here; error now holds the reason of the second attempt.
  EXPECT_NE(error.find("already listens"), std::string::npos);
}

TEST(IntentDelivery, AnAnswerGivenLaterReachesItsPeerAndOthersAreServedMeanwhile) {
  testsupport::TemporaryDeviceRoot root;
  std::vector<IntentDeliveryListener::Answer> parked;
  std::string error;
  const auto listener = IntentDeliveryListener::listen(
      [](const std::string&) {},
      {[](const Message&) { return std::nullopt; },
       [&](const Message& message, const IntentDeliveryListener::Answer& answer) {
         // Shuffle waits for the player; the rest is answered at once.
         if (message.value == "ToggleShuffleIntent") {
           parked.push_back(answer);
         } else {
           answer(std::nullopt);
         }
       }},
      error);
  ASSERT_NE(listener, nullptr) << error;
  PollLoop loop;
  loop.add(listener->source());
  // Stops after 200 turns even if the condition never holds, so a failure reaches an assertion and
  // does not loop for ever. The loop runs on the test's own thread, which is why parked needs no
  // lock.
  auto runUntil = [&](const std::function<bool()>& done) {
    for (int turn = 0; turn < 200 && !done(); ++turn) loop.runOnce(10);
  };
  // The empty text stands for acceptance, so the same steps run once for a refusal and once for a
  // delivery.
  for (const char* verdict : {"the player kept Shuffle on", ""}) {
    SCOPED_TRACE(verdict);
    std::atomic<bool> sent{false};
    DeliveryOutcome shuffle{Status::failed, {}};
    // deliverIntent blocks until it is answered, so it needs its own thread while this one turns
    // the loop.
    std::thread client([&] {
      shuffle = IntentDeliveryClient::deliverIntent("ToggleShuffleIntent");
      sent = true;
    });
    runUntil([&] { return !parked.empty(); });
    ASSERT_EQ(parked.size(), 1u);
    DeliveryOutcome next{Status::failed, {}};
    std::atomic<bool> nextSent{false};
    std::thread other([&] {
      next = IntentDeliveryClient::deliverIntent("SkipNextIntent");
      nextSent = true;
    });
    runUntil([&] { return nextSent.load(); });
    other.join();
    EXPECT_EQ(next.status, Status::delivered) << next;
    // The second sender is done while the first still waits for its parked answer.
    EXPECT_FALSE(sent);
    // Copied out, because clear() destroys the element that front() refers to.
    const auto answer = parked.front();
    parked.clear();
    answer(*verdict == '\0' ? IntentDeliveryListener::Verdict() : verdict);
    answer(std::nullopt);  // a second answer is not heard
    runUntil([&] { return sent.load(); });
    client.join();
    if (*verdict == '\0') {
      EXPECT_EQ(shuffle.status, Status::delivered) << shuffle;
    } else {
      EXPECT_EQ(shuffle, (DeliveryOutcome{Status::refused, verdict}));
    }
  }
}

}  // namespace
}  // namespace platform
