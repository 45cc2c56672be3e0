#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/intents/IntentDeliveryClient.h"
#include "platform/intents/IntentDeliveryListener.h"
#include "platform/intents/IntentDeliverySocket.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

using Message = IntentDeliveryListener::Message;
using Status = DeliveryOutcome::Status;

// A listener served on a thread of its own for one connection at a time.
class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    listener_ = IntentDeliveryListener::listen([this](const std::string& line) { log_.push_back(line); }, error);
    ASSERT_NE(listener_, nullptr) << error;
  }

  // Runs `send` while the listener serves exactly one connection.
  DeliveryOutcome exchange(const std::function<DeliveryOutcome()>& send) {
    std::thread server([this] {
      listener_->serveOne(5000, [this](const Message& message) -> std::optional<std::string> {
        received_.push_back(message);
        if (message.kind == Message::Kind::intent && message.value == "SkipNextIntent") return std::nullopt;
        if (message.kind == Message::Kind::openURL && message.value == "myapp://now-playing") return std::nullopt;
        return "unknown " + std::string(message.kind == Message::Kind::intent ? "intent" : "link");
      });
    });
    const auto outcome = send();
    server.join();
    return outcome;
  }

  testsupport::TemporaryDeviceRoot root_;
  std::unique_ptr<IntentDeliveryListener> listener_;
  std::vector<std::string> log_;
  std::vector<Message> received_;
};

TEST_F(DeliveryTest, DeliversKnownMessagesAndRefusesOthersWithALogLine) {
  struct Case {
    const char* name;
    std::function<DeliveryOutcome()> send;
    Status status;
  };
  const Case cases[] = {
      {"known intent", [] { return IntentDeliveryClient::deliverIntent("SkipNextIntent"); }, Status::delivered},
      {"deep link", [] { return IntentDeliveryClient::openURL("myapp://now-playing"); }, Status::delivered},
      {"unknown intent", [] { return IntentDeliveryClient::deliverIntent("RmRfIntent"); }, Status::refused},
      {"other link", [] { return IntentDeliveryClient::openURL("file:///etc/passwd"); }, Status::refused},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    log_.clear();
    const auto outcome = exchange(row.send);
    EXPECT_EQ(outcome.status, row.status) << outcome;
    EXPECT_EQ(log_.size(), row.status == Status::refused ? 1u : 0u);
  }
}

TEST_F(DeliveryTest, RefusesOverLongAndMalformedLines) {
  const auto rawSend = [](const std::string& bytes) {
    return [bytes]() {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, IntentDeliverySocket::path().c_str());
      EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      char reply[64] = {};
      const auto count = ::recv(fd, reply, sizeof reply - 1, 0);
      ::close(fd);
      const std::string text(reply, count > 0 ? static_cast<std::size_t>(count) : 0);
      return DeliveryOutcome{text.rfind("refused", 0) == 0 ? Status::refused : Status::delivered, text};
    };
  };
  EXPECT_EQ(exchange(rawSend("intent " + std::string(4096, 'A') + "\n")).status, Status::refused);
  EXPECT_EQ(exchange(rawSend("launch rockets\n")).status, Status::refused);
  EXPECT_TRUE(received_.empty());
  EXPECT_EQ(log_.size(), 2u);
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
  const auto outcome = exchange([] {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      const auto result = IntentDeliveryClient::deliverIntent("SkipNextIntent");
      ::_exit(result.status == Status::refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return DeliveryOutcome{WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Status::refused : Status::failed,
                           "exit " + std::to_string(WEXITSTATUS(status))};
  });
  EXPECT_EQ(outcome.status, Status::refused) << outcome;
  EXPECT_TRUE(received_.empty());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("another user"), std::string::npos);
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
  const auto listener = IntentDeliveryListener::listen([](const std::string&) {}, error);
  ASSERT_NE(listener, nullptr) << error;
  const std::string path = IntentDeliverySocket::path();
  struct stat info{};
  ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second host application cannot take the socket over.
  EXPECT_EQ(IntentDeliveryListener::listen([](const std::string&) {}, error), nullptr);
  EXPECT_NE(error.find("already listens"), std::string::npos);
}

}  // namespace
}  // namespace platform
