// `widget-host serve` as a page meets it, with a host application that answers slowly.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/foundation/FileDescriptor.h"
#include "platform/intents/IntentDeliveryProtocol.h"
#include "platform/intents/IntentDeliverySocket.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/TestSupport.h"
#include "widget-host/screen/RequestGuard.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A host application that takes its time: it takes one message and its
// commit, then answers only once it is let go (or after eight seconds), with
// a refusal in its own words.
class SlowHostApplication {
 public:
  // Public so that the test can look for these same words in the answer to the tap.
  static constexpr const char* kReason = "the queue is locked";

  // Listens before the thread starts, so a client can connect as soon as the constructor returns.
  // A failure on the way only leaves listening_ false, which the test checks first.
  SlowHostApplication() : socket_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const auto path = IntentDeliverySocket::preparedPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.value_or("").c_str());
    listening_ =
        path && ::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(socket_.get(), 4) == 0;
    serving_ = std::jthread([this](std::stop_token stop) { serveOne(stop); });
  }

  bool listening() const { return listening_; }
  bool committed() const { return committed_; }
  void letGo() { letGo_ = true; }

 private:
  // Serves a single delivery: message, ready, commit, then the held-back refusal. Any other first
  // or second line ends it without an answer.
  void serveOne(const std::stop_token& stop) {
    pollfd waiting{socket_.get(), POLLIN, 0};
    // Polls in steps of 20 ms so that a stop request is noticed even when nobody connects.
    while (listening_ && !stop.stop_requested() && ::poll(&waiting, 1, 20) == 0) {
    }
    // No event means that the loop ended through a stop or because the socket never listened, so
    // there is nothing to accept.
    if (waiting.revents == 0) return;
    FileDescriptor peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!receiveLine(peer.get()).starts_with(kIntentMessagePrefix)) return;
    sendLine(peer.get(), kDeliveryReady);
    if (receiveLine(peer.get()) != kDeliveryCommit) return;
    // Set only after the commit has arrived; from then on the test knows that the delivery is
    // pending.
    committed_ = true;
    const auto end = Clock::now() + 8s;
    // Wakes every 5 ms to look at the flag, the stop request and the deadline, so the destructor
    // does not have to wait out the eight seconds.
    while (!letGo_ && !stop.stop_requested() && Clock::now() < end)
      std::this_thread::sleep_for(5ms);
    sendLine(peer.get(), std::string(kDeliveryRefusedPrefix) + kReason);
  }
  // Reads byte by byte so that nothing after the newline is consumed. On a closed connection, or
  // after 5 s without data, it returns what it has, which may be an incomplete or empty line.
  static std::string receiveLine(int fd) {
    std::string line;
    char byte = 0;
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, 5000) == 1 && ::recv(fd, &byte, 1, 0) == 1 && byte != '\n')
      line += byte;
    return line;
  }
  static void sendLine(int fd, const std::string& line) {
    // Sent with MSG_NOSIGNAL below: a peer that has already gone then causes an error and not a
    // SIGPIPE that would end the test process.
    const std::string text = line + "\n";
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  }

  FileDescriptor socket_;
  bool listening_ = false;
  // Atomic because the serving thread and the test's thread both use the flags.
  std::atomic<bool> committed_ = false;
  std::atomic<bool> letGo_ = false;
  // Must stay last: it starts after the other members exist and is destroyed first, when the
  // jthread requests a stop and joins while the socket and flags are still alive.
  std::jthread serving_;
};

TEST(ServeCommandTest, ATapWaitingOnASlowHostApplicationHoldsUpNoOtherRequest) {
  testsupport::TemporaryDeviceRoot root;
  SlowHostApplication host;
  ASSERT_TRUE(host.listening());
  const std::string output = root.path() + "/serve.out";
  // Creates the file empty, so that it exists before the first read.
  std::ofstream{output};
  testsupport::ChildProcess serve({testsupport::binaryDirectory() + "/widget-host/widget-host",
                                   "serve", "--root", root.path(), "--port", "0"},
                                  output);
  std::smatch serving;
  std::string printed;
  // The newline is part of the pattern, so a half-written line cannot match with a shortened
  // token.
  const std::regex address(R"(serving http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)\n)");
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        // Kept outside the lambda because the match holds iterators into this string: it has to
        // outlive them and stay unchanged after the match.
        printed = testsupport::readFile(output);
        return std::regex_search(printed, serving, address);
      },
      10s))
      << printed;
  const int port = std::stoi(serving[1]);
  const std::string secret = serving[2];
  const std::string authority = "127.0.0.1:" + std::to_string(port);

  // The page's own tap on the first control, with every credential it needs.
  std::string tapAnswer;
  std::atomic<bool> tapAnswered = false;
  // Declared after the two variables it writes, so that an early return joins the thread before
  // they are destroyed.
  std::jthread tap([&] {
    testsupport::LoopbackConnection connection(port);
    connection.send("POST /tap-control?index=0 HTTP/1.1\r\nHost: " + authority +
                    "\r\nOrigin: http://" + authority + "\r\n" + testsupport::secretHeader(secret) +
                    "Content-Length: 0\r\nConnection: close\r\n\r\n");
    // The answer may take up to eight seconds, longer than one read waits.
    for (const auto end = Clock::now() + 15s; tapAnswer.empty() && Clock::now() < end;)
      tapAnswer = connection.readToEnd();
    tapAnswered = true;
  });
  // From here the tap is held up in the host application; asking earlier would prove nothing.
  ASSERT_TRUE(testsupport::eventually([&] { return host.committed(); }, 10s))
      << testsupport::readFile(output);

  // While the host application sits on the tap, the page's state and event stream still answer.
  const auto asked = Clock::now();
  testsupport::LoopbackConnection state(port);
  state.send("GET /state HTTP/1.1\r\nHost: " + authority + "\r\n" +
             testsupport::secretHeader(secret) + "Connection: close\r\n\r\n");
  EXPECT_EQ(testsupport::statusOf(state.readToEnd()), 200);
  testsupport::EventStreamReader events(port, secret);
  // The two-second limit is well below the eight seconds of the host application, so an answer
  // that had to wait for the tap would miss it.
  EXPECT_TRUE(testsupport::eventually([&] { return events.has("event: state"); }, 2s));
  EXPECT_LT(Clock::now() - asked, 2s);
  EXPECT_FALSE(tapAnswered) << "the tap was answered before its delivery ended";

  // Its answer says what came of it.
  host.letGo();
  // The answer is a plain string written by the other thread, so it may be read only after the
  // join.
  tap.join();
  // The request itself succeeds with 200; the refusal is reported in the body.
  EXPECT_EQ(testsupport::statusOf(tapAnswer), 200) << tapAnswer;
  EXPECT_NE(tapAnswer.find(R"("delivered":false)"), std::string::npos) << tapAnswer;
  EXPECT_NE(tapAnswer.find(R"("result":"refused")"), std::string::npos) << tapAnswer;
  EXPECT_NE(tapAnswer.find(std::string("refused by the host application: ") +
                           SlowHostApplication::kReason),
            std::string::npos)
      << tapAnswer;
  EXPECT_TRUE(serve.terminate().has_value());
}

}  // namespace
}  // namespace platform
