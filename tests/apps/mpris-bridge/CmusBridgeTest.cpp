// The bridge against cmus 2.10, headless: in a detached tmux, playing into a
// JACK dummy server of the test's own (on ALSA's null device cmus plays many
// times too fast). cmus names no xesam:url, and never announces Shuffle.
#include <unistd.h>

#include <csignal>

#include "tests/apps/mpris-bridge/RealPlayerTest.h"

namespace melodrift {
namespace {

class CmusBridgeTest : public RealPlayerTest {
 protected:
  void TearDown() override {
    // A killed cmus leaves JACK's files in /dev/shm: it is asked to quit, and
    // JACK stays until it has (cmus closes its JACK client on the way out).
    if (cmus_ > 0) {
      remote({"-C", "quit"});
      const bool quit =
          testsupport::eventually([&] { return ::kill(cmus_, 0) != 0; }, std::chrono::seconds(10));
      EXPECT_TRUE(quit) << "cmus did not quit";
      if (!quit) ::kill(cmus_, SIGKILL);
    }
    if (!tmuxSocket_.empty()) testsupport::runCommand({"tmux", "-S", tmuxSocket_, "kill-server"});
    if (jack_) jack_->terminate();
    // cmus 2.10 leaves its JACK client's semaphore and the server's
    // segments behind even when it quits; they carry this test's server name.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
      if (!jackServer_.empty() &&
          entry.path().filename().string().find("_" + jackServer_ + "_") != std::string::npos) {
        std::filesystem::remove(entry.path(), ignored);
      }
    }
    RealPlayerTest::TearDown();
  }

  std::string remote(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"cmus-remote", "--server", socket_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::runCommand(argv).output;
  }

  std::string socket_;
  std::string tmuxSocket_;
  pid_t cmus_ = -1;
  std::string jackServer_;
  std::unique_ptr<testsupport::ChildProcess> jack_;
};

TEST_F(CmusBridgeTest, FollowsCmusAndDrivesIt) {
  requirePrograms({"cmus", "cmus-remote", "jackd", "tmux", "playerctl", "dbus-daemon", "ffmpeg"});
  bus_ = std::make_unique<testsupport::PrivateSessionBus>();
  const auto files = makeAlbum(sharedFolder("library"), "mp3");
  const std::string home = root_.path() + "/cmus-home";
  std::filesystem::create_directories(home);
  jackServer_ = "melodrift-" + std::to_string(::getpid());
  const std::string& jackServer = jackServer_;
  jack_ = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"jackd", "--no-realtime", "--name", jackServer, "-d", "dummy", "-r",
                               "48000", "-p", "1024"},
      root_.path() + "/jackd.log");
  socket_ = root_.path() + "/cmus.socket";
  tmuxSocket_ = root_.path() + "/tmux.socket";
  // Its words, not a shell's: the pane's process is cmus itself (env execs it).
  const auto tmux = testsupport::runCommand({"tmux",
                                             "-S",
                                             tmuxSocket_,
                                             "-f",
                                             "/dev/null",
                                             "new-session",
                                             "-d",
                                             "-x",
                                             "100",
                                             "-y",
                                             "30",
                                             "-P",
                                             "-F",
                                             "#{pane_pid}",
                                             "env",
                                             "HOME=" + home,
                                             "CMUS_HOME=" + home,
                                             "JACK_DEFAULT_SERVER=" + jackServer,
                                             "DBUS_SESSION_BUS_ADDRESS=" + bus_->address(),
                                             "cmus",
                                             "--listen",
                                             socket_});
  ASSERT_EQ(tmux.status, 0) << tmux.output;
  cmus_ = std::stoi(tmux.output);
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
