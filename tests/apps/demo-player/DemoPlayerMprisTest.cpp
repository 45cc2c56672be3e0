// The demo player as an MPRIS player, driven by playerctl and by mpris-bridge
// on a private session bus; and off MPRIS where there is no bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/DeviceRoot.h"
#include "platform/intents/IntentDeliveryClient.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using testsupport::eventually;

// Each test gets a device root and a playlist of three tracks. The player runs as a process of its
// own, so a test sees it through playerctl, the store and its log, and has to wait for each
// change.
class DemoPlayerMprisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    playlist_ = root_.path() + "/playlist.json";
    std::ofstream(playlist_) << R"({"tracks": [
      {"title": "One", "artist": "Ada", "album": "Numbers", "duration": 200},
      {"title": "Two", "artist": "Ben", "album": "Numbers", "duration": 180},
      {"title": "Three", "artist": "Cy", "album": "Numbers", "duration": 160}]})";
  }
  std::unique_ptr<testsupport::ChildProcess> startPlayer() {
    return std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{testsupport::binaryDirectory() + "/apps/demo-player/demo-player",
                                 "run", "--playlist", playlist_, "--root", root_.path()},
        logPath());
  }
  std::string logPath() const { return root_.path() + "/player.log"; }
  // Empty while the log file does not exist, so a failed wait can print it even if the player
  // never started.
  std::string log() const {
    return std::filesystem::exists(logPath()) ? testsupport::readFile(logPath()) : std::string();
  }
  // Gives the output without its trailing newlines, so that it compares with a plain word. The
  // exit status is not looked at: a failed call is text that does not match, and the wait around
  // it tries again.
  static std::string playerctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"playerctl", "--player=demo-player"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto output = testsupport::runCommand(argv).output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  testsupport::TemporaryDeviceRoot root_;
  std::string playlist_;
};

TEST_F(DemoPlayerMprisTest, PlayerctlPausesSkipsAndReadsTheMetadata) {
  // Checked first, so that a missing program is named as such and not seen as a player that never
  // plays.
  ASSERT_TRUE(testsupport::findProgram("playerctl"))
      << "playerctl is missing: run scripts/install-deps";
  // Declared before the player: it exists when the player starts, and is destroyed after it.
  testsupport::PrivateSessionBus bus;
  const auto player = startPlayer();
  ASSERT_TRUE(eventually([] { return playerctl({"status"}) == "Playing"; })) << log();
  // MPRIS gives lengths in microseconds: the playlist's 200 seconds become 200 * 1000000.
  EXPECT_EQ(playerctl({"metadata", "--format", "{{title}}|{{artist}}|{{album}}|{{mpris:length}}"}),
            "One|Ada|Numbers|200000000");

  playerctl({"play-pause"});
  EXPECT_TRUE(eventually([] { return playerctl({"status"}) == "Paused"; })) << log();
  // Read once, without waiting: the record has to be saved by the time the bus says "Paused".
  EXPECT_FALSE(NowPlayingWidgetStore::load().isPlaying());

  playerctl({"next"});
  EXPECT_TRUE(eventually([] { return playerctl({"metadata", "title"}) == "Two"; })) << log();
  EXPECT_EQ(NowPlayingWidgetStore::load().title(), "Two");
}

TEST_F(DemoPlayerMprisTest, TheBridgeFollowsItWithItsQueueAndDrivesIt) {
  testsupport::PrivateSessionBus bus;
  const auto player = startPlayer();
  // The bridge publishes for a device of its own: the demo player owns this one's socket.
  const std::string bridgeDevice = root_.path() + "/bridge-device";
  std::filesystem::create_directory(bridgeDevice);
  testsupport::ChildProcess bridge(
      {testsupport::binaryDirectory() + "/apps/mpris-bridge/mpris-bridge", "--player",
       "demo-player", "--root", bridgeDevice},
      root_.path() + "/bridge.log");
  // From here this process reads the store and delivers intents at the bridge's device, so what it
  // finds there was published by the bridge.
  platform::DeviceRoot::override(bridgeDevice);
  const auto bridgeLog = [&] { return testsupport::readFile(root_.path() + "/bridge.log"); };
  // Of three tracks one is playing, which leaves two in the queue.
  ASSERT_TRUE(eventually([] {
    const auto published = NowPlayingWidgetStore::load();
    return published.title() == "One" && published.upcomingTracks().size() == 2;
  })) << bridgeLog();
  EXPECT_EQ(NowPlayingWidgetStore::load().upcomingTracks(),
            (std::vector<UpcomingTrackSnapshot>{{"Two", "Ben"}, {"Three", "Cy"}}));

  // The intent goes to the bridge, which has to pass the skip on over the bus; "delivered" does
  // not yet mean the track changed, hence the wait below.
  EXPECT_EQ(platform::IntentDeliveryClient::deliverIntent("SkipNextIntent").status,
            platform::DeliveryOutcome::Status::delivered);
  EXPECT_TRUE(eventually([] {
    const auto published = NowPlayingWidgetStore::load();
    return published.title() == "Two" && published.upcomingTracks().size() == 1;
  })) << bridgeLog();
  // Back at the player's own device: the player itself moved on, not just the bridge's record of
  // it.
  platform::DeviceRoot::override(root_.path());
  EXPECT_EQ(NowPlayingWidgetStore::load().title(), "Two");
}

TEST_F(DemoPlayerMprisTest, WithoutASessionBusItPlaysAsBeforeAndSaysOnceThatMprisIsOff) {
  // The tests' environment names no usable bus.
  const auto player = startPlayer();
  ASSERT_TRUE(eventually([] { return NowPlayingWidgetStore::load().title() == "One"; })) << log();
  // Intents arrive by another way than the bus, so skipping has to work without one.
  EXPECT_EQ(platform::IntentDeliveryClient::deliverIntent("SkipNextIntent").status,
            platform::DeliveryOutcome::Status::delivered);
  EXPECT_TRUE(eventually([] { return NowPlayingWidgetStore::load().title() == "Two"; })) << log();
  const std::string text = log();
  const auto first = text.find("MPRIS is off");
  EXPECT_NE(first, std::string::npos) << text;
  // Searching from one past the first find turns up a second notice, if there is one; the log is
  // read after the skip, so it covers a track change too.
  EXPECT_EQ(text.find("MPRIS is off", first + 1), std::string::npos) << text;
}

}  // namespace
}  // namespace melodrift
