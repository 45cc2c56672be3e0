#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/intents/IntentDeliveryClient.h"
#include "platform/intents/IntentDeliverySocket.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using testsupport::eventually;

// `demo-player run` in a child process, its stderr kept; killed if still
// running at the end.
class RunningPlayer {
 public:
  // `fileSizeLimit` caps every file the player may grow, as a full disk would.
  RunningPlayer(const std::string& playlist, const std::string& root,
                std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    const std::string player = testsupport::binaryDirectory() + "/apps/demo-player/demo-player";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipe[1], STDERR_FILENO);
      if (fileSizeLimit) {
        // Past the limit a write fails with EFBIG instead of killing the writer.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*fileSizeLimit, *fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      ::execl(player.c_str(), player.c_str(), "run", "--playlist", playlist.c_str(), "--root",
              root.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe[1]);
    log_ = pipe[0];
  }
  ~RunningPlayer() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (log_ >= 0) ::close(log_);
  }
  pid_t pid() const { return pid_; }
  // Stops the player with SIGTERM; its exit status, or -1 when it did not exit cleanly (one
  // still running then is killed, so that its log can be read to the end).
  int stop() {
    int status = 0;
    if (::kill(pid_, SIGTERM) != 0 ||
        !eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Everything the player wrote to stderr; call after it has stopped.
  std::string log() {
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(log_, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
  }

 private:
  pid_t pid_ = -1;
  int log_ = -1;
};

class PlayerProcess : public ::testing::Test {
 protected:
  std::string writePlaylist(const std::string& tracks) {
    const std::string path = root_.path() + "/playlist.json";
    std::ofstream(path) << R"({"tracks": )" << tracks << "}";
    return path;
  }
  static bool listening() {
    return eventually(
        [] { return testsupport::acceptsConnections(platform::IntentDeliverySocket::path()); });
  }

  testsupport::TemporaryDeviceRoot root_;
};

TEST_F(PlayerProcess, ObeysAnIntentAndStopsCleanlyLeavingTheLastStatePublished) {
  RunningPlayer player(writePlaylist(R"([{"title": "One", "artist": "Ada", "duration": 200},
                                         {"title": "Two", "artist": "Ben", "duration": 180}])"),
                       root_.path());
  ASSERT_GT(player.pid(), 0);
  ASSERT_TRUE(eventually([] { return NowPlayingWidgetStore::load().title() == "One"; }));
  ASSERT_TRUE(listening());

  EXPECT_EQ(platform::IntentDeliveryClient::deliverIntent("SkipNextIntent").status,
            platform::DeliveryOutcome::Status::delivered);
  // "ok" comes once the change is stored, so no waiting is needed.
  EXPECT_EQ(NowPlayingWidgetStore::load().title(), "Two");
  EXPECT_EQ(platform::IntentDeliveryClient::deliverIntent("EjectDiscIntent").status,
            platform::DeliveryOutcome::Status::refused);

  EXPECT_EQ(player.stop(), 0);
  EXPECT_EQ(NowPlayingWidgetStore::load().title(), "Two");
  EXPECT_FALSE(std::filesystem::exists(platform::IntentDeliverySocket::path()));
}

TEST_F(PlayerProcess, AWriteThatDoesNotLandRefusesIntentsAndIsNotLoggedAsPublished) {
  const std::string tooLongArtist(NowPlayingWidgetStore::kMaximumSnapshotBytes, 'x');
  const struct {
    const char* name;
    std::string tracks;
    std::optional<rlim_t> fileSizeLimit;
    const char* reason;
  } rows[] = {
      {"a full disk",
       R"([{"title": "One", "artist": "Ada", "duration": 200},
           {"title": "Two", "artist": "Ben", "duration": 180}])",
       0, "not published"},
      {"a record longer than the widget reads",
       R"([{"title": "One", "artist": ")" + tooLongArtist + R"(", "duration": 200},
           {"title": "Two", "artist": ")" +
           tooLongArtist + R"(", "duration": 180}])",
       std::nullopt, "not published: the record is"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RunningPlayer player(writePlaylist(row.tracks), root_.path(), row.fileSizeLimit);
    ASSERT_GT(player.pid(), 0);
    ASSERT_TRUE(listening());
    for (const char* intent : {"SkipNextIntent", "TogglePlaybackIntent"}) {
      const auto outcome = platform::IntentDeliveryClient::deliverIntent(intent);
      EXPECT_EQ(outcome.status, platform::DeliveryOutcome::Status::refused) << outcome;
      EXPECT_NE(outcome.detail.find(row.reason), std::string::npos) << outcome;
    }
    EXPECT_EQ(player.stop(), 0);
    const std::string log = player.log();
    EXPECT_EQ(log.find("published \""), std::string::npos) << log;
    EXPECT_NE(log.find("could not publish \"One\""), std::string::npos) << log;
    EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
  }
}

TEST_F(PlayerProcess, ASignalWhileItStartsStopsItCleanlyOnceItHasStarted) {
  // Its socket appears before it has listened and published: a stop asked for then waits
  // for the start to end, and is no kill that leaves the socket behind.
  RunningPlayer player(writePlaylist(R"([{"title": "One", "artist": "Ada", "duration": 200}])"),
                       root_.path());
  ASSERT_GT(player.pid(), 0);
  ASSERT_TRUE(
      eventually([] { return std::filesystem::exists(platform::IntentDeliverySocket::path()); }));
  EXPECT_EQ(player.stop(), 0) << player.log();
  EXPECT_FALSE(std::filesystem::exists(platform::IntentDeliverySocket::path()));
}

TEST_F(PlayerProcess, AVanishinglyShortTrackPlaysForTheFloorWithoutCrashing) {
  RunningPlayer player(writePlaylist(R"([{"title": "Blip", "artist": "Ada", "duration": 1e-9},
                                         {"title": "Two", "artist": "Ben", "duration": 1e-9}])"),
                       root_.path());
  ASSERT_GT(player.pid(), 0);
  ASSERT_TRUE(eventually([] { return NowPlayingWidgetStore::load().duration() == 0.5; }));
  // A few turns of the clock over the short tracks.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(player.stop(), 0);
}

}  // namespace
}  // namespace melodrift
