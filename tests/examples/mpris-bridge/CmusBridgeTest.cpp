// The bridge against cmus 2.10, headless: in a detached tmux, playing into a
// JACK dummy server of the test's own (on ALSA's null device cmus plays many
// times too fast). cmus names no xesam:url, and never announces Shuffle.
#include <unistd.h>

#include "tests/examples/mpris-bridge/RealPlayerTest.h"

namespace melodrift {
namespace {

class CmusBridgeTest : public RealPlayerTest {
 protected:
  void TearDown() override {
    // A killed cmus leaves JACK's files in /dev/shm: it is asked to quit first.
    if (!socket_.empty()) {
      testsupport::runCommand({"cmus-remote", "--server", socket_, "-C", "quit"});
      testsupport::eventually([&] { return !std::filesystem::exists(socket_); });
      testsupport::runCommand({"tmux", "-S", tmuxSocket_, "kill-server"});
    }
    if (jack_) jack_->terminate();
    RealPlayerTest::TearDown();
  }

  std::string remote(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"cmus-remote", "--server", socket_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::runCommand(argv).output;
  }

  std::string socket_;
  std::string tmuxSocket_;
  std::unique_ptr<testsupport::ChildProcess> jack_;
};

TEST_F(CmusBridgeTest, FollowsCmusAndDrivesIt) {
  requirePrograms({"cmus", "cmus-remote", "jackd", "tmux", "playerctl", "dbus-daemon", "ffmpeg"});
  testsupport::PrivateSessionBus bus;
  const auto files = makeAlbum(sharedFolder("library"), "mp3");
  const std::string home = root_.path() + "/cmus-home";
  std::filesystem::create_directories(home);
  const std::string jackServer = "melodrift-" + std::to_string(::getpid());
  jack_ = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"jackd", "--no-realtime", "--name", jackServer, "-d", "dummy", "-r",
                               "48000", "-p", "1024"},
      root_.path() + "/jackd.log");
  socket_ = root_.path() + "/cmus.socket";
  tmuxSocket_ = root_.path() + "/tmux.socket";
  const std::string environment = "env HOME=" + home + " CMUS_HOME=" + home +
                                  " JACK_DEFAULT_SERVER=" + jackServer +
                                  " DBUS_SESSION_BUS_ADDRESS=" + bus.address();
  const auto tmux = testsupport::runCommand(
      {"tmux", "-S", tmuxSocket_, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30",
       environment + " cmus --listen " + socket_ + " 2>" + root_.path() + "/cmus.log"});
  ASSERT_EQ(tmux.status, 0) << tmux.output;
  ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(socket_); },
                                      std::chrono::seconds(10)));
  remote({"-C", "set output_plugin=jack", "set continue=true", "set shuffle=false"});
  remote({"-l", files[0], files[1]});
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(bridge.listens()) << bridge.log();
  // Played from the sorted library, as a user picks a track there: next and previous move in it.
  remote({"-C", "view 2", "win-top", "win-activate"});

  checkEverything(bridge, {.player = "cmus"});
}

}  // namespace
}  // namespace melodrift
