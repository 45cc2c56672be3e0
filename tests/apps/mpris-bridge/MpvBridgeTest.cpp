// The bridge against independent MPRIS peers: Debian's mpv with its MPRIS
// plugin, and playerctl, each test on a private session bus.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/intents/IntentDeliveryClient.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/apps/mpris-bridge/RealPlayerTest.h"
#include "tests/apps/mpris-bridge/RunningBridge.h"
#include "tests/support/PrivateSessionBus.h"

namespace melodrift {
namespace {

using testsupport::eventually;

constexpr const char* kMprisPlugin = "/usr/lib/mpv-mpris/mpris.so";

// mpv with the MPRIS plugin, quiet and without a window, playing `files` once.
std::vector<std::string> mpvCommand(const std::vector<std::string>& files) {
  // The flags keep the run independent of the machine: --no-config ignores a user's own settings,
  // --ao=null plays in time without a sound device, and --idle=no makes mpv quit after the last
  // file instead of waiting for more.
  std::vector<std::string> argv{"mpv",
                                "--no-config",
                                std::string("--script=") + kMprisPlugin,
                                "--no-audio-display",
                                "--ao=null",
                                "--ytdl=no",
                                "--idle=no",
                                "--no-terminal"};
  // The files go last and in order, so they form the playlist that next and previous walk through.
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}

// A silent mono WAV long enough to stay playing through a test, with the tags
// mpv reads from a RIFF INFO list: INAM title, IART artist, IPRD album.
void writeTaggedWav(const std::string& path, const std::string& title, const std::string& artist,
                    const std::string& album) {
  // Writes the lowest `bytes` bytes of `value`, low byte first, as RIFF wants its numbers:
  // le(8000, 4) gives 40 1F 00 00.
  auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
  };
  // The size is taken before padding, because RIFF pads an odd body to an even length without
  // counting the extra byte. "Ada Lovelace" with its NUL is 13 bytes: the field says 13 and 14
  // bytes follow.
  auto chunk = [&](const std::string& id, std::string body) {
    const auto size = static_cast<std::uint32_t>(body.size());
    if (body.size() % 2 != 0) body += '\0';
    return id + le(size, 4) + body;
  };
  constexpr std::uint32_t kRate = 8000;
  constexpr std::uint32_t kSeconds = 60;
  // PCM, one channel, 8000 samples a second, 8000 bytes a second, 1 byte per frame, 8 bits per
  // sample. The two rates are equal only because a frame is one byte; a wider sample or a second
  // channel changes the byte rate and the frame size too.
  const std::string format =
      le(1, 2) + le(1, 2) + le(kRate, 4) + le(kRate, 4) + le(1, 2) + le(8, 2);
  // The LIST body starts with its type, INFO, and the tags nest inside as chunks of their own,
  // each text ending in a NUL that its size counts.
  const std::string info =
      chunk("LIST", "INFO" + chunk("INAM", title + '\0') + chunk("IART", artist + '\0') +
                        chunk("IPRD", album + '\0'));
  // Unsigned 8-bit samples rest at 0x80, so this is silence where zeros would be full deflection.
  // 8000 * 60 = 480000 bytes play for 60 s, the duration the first test expects.
  const std::string riff = "WAVE" + chunk("fmt ", format) + info +
                           chunk("data", std::string(kRate * kSeconds, static_cast<char>(0x80)));
  // The outer size covers all that follows it, "WAVE" included. The temporary stream closes at the
  // end of the statement, so the file is complete before a player opens it.
  std::ofstream(path, std::ios::binary)
      << "RIFF" << le(static_cast<std::uint32_t>(riff.size()), 4) << riff;
}

// Fixture for tests that start mpv themselves. SetUp brings up the bus before a test body can
// start the bridge or mpv, and both of those are locals of the body, so they are destroyed before
// the bus and the device root.
class MpvBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"mpv", "playerctl", "dbus-daemon"}) {
      // A fatal failure in SetUp keeps the test body from running, so a missing program is
      // reported by name and not as a timeout later.
      ASSERT_TRUE(testsupport::findProgram(program))
          << program << " is missing: run scripts/install-deps";
    }
    ASSERT_TRUE(std::filesystem::exists(kMprisPlugin))
        << "mpv-mpris is missing: run scripts/install-deps";
    bus_ = std::make_unique<testsupport::PrivateSessionBus>();
  }

  std::unique_ptr<testsupport::ChildProcess> startMpv(const std::vector<std::string>& files) {
    return std::make_unique<testsupport::ChildProcess>(mpvCommand(files),
                                                       root_.path() + "/mpv.log");
  }

  // Asks the player itself, without going through the bridge or its store. Trailing newlines go,
  // so callers can compare with a bare word such as "Paused"; the exit status is not looked at,
  // and a failed call just yields other text.
  std::string playerctl(const std::string& command) {
    auto result = testsupport::runCommand({"playerctl", "--player=mpv", command});
    while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
  }

  // Runs the widget host on the same device root as the bridge, so it draws from the store the
  // bridge writes.
  std::string widgetHost(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testsupport::binaryDirectory() + "/widget-host/widget-host"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.insert(argv.end(), {"--root", root_.path()});
    return testsupport::runCommand(argv).output;
  }

  // Loads the store anew on each call, which makes it fit for polling; being static, it can be
  // called from lambdas that capture nothing.
  static bool shows(const std::string& title) {
    return NowPlayingWidgetStore::load().title() == title;
  }

  // Members are destroyed in reverse order: the bus goes first, then the root that holds the logs
  // and audio files.
  testsupport::TemporaryDeviceRoot root_;
  std::unique_ptr<testsupport::PrivateSessionBus> bus_;
};

TEST_F(MpvBridgeTest, PublishesWhatMpvPlaysAndATapOnPlayPausePausesIt) {
  const std::string file = root_.path() + "/tone.wav";
  writeTaggedWav(file, "Tone for Ada", "Ada Lovelace", "Engines");
  RunningBridge bridge(root_.path());
  // The bridge must be up before mpv starts, so this test also covers noticing a player that
  // appears later.
  ASSERT_TRUE(bridge.listens()) << bridge.log();
  const auto mpv = startMpv({file});

  // Title and state are awaited together, since the checks below and the tap both need a track
  // that is already playing.
  ASSERT_TRUE(eventually([] {
    return shows("Tone for Ada") && NowPlayingWidgetStore::load().isPlaying();
  })) << bridge.log();
  const NowPlayingWidgetSnapshot published = NowPlayingWidgetStore::load();
  EXPECT_EQ(published.artist(), "Ada Lovelace");
  EXPECT_EQ(published.album(), "Engines");
  EXPECT_NEAR(published.duration(), 60, 0.01);
  EXPECT_NE(widgetHost({"tree", "--family", "systemSmall"}).find("\"Tone for Ada\""),
            std::string::npos);

  // 118,40: the small widget's play/pause button.
  EXPECT_NE(widgetHost({"tap", "--family", "systemSmall", "--at", "118,40"})
                .find("intent TogglePlaybackIntent: performed; delivered"),
            std::string::npos);
  // Checked at both ends: playerctl shows that the tap reached mpv, and the store shows that the
  // bridge heard of the change and published it. Both are polled because the change takes time to
  // travel.
  EXPECT_TRUE(eventually([&] { return playerctl("status") == "Paused"; })) << bridge.log();
  EXPECT_TRUE(eventually([] { return !NowPlayingWidgetStore::load().isPlaying(); }))
      << bridge.log();
}

TEST_F(MpvBridgeTest, NextAndPreviousMoveThroughATwoFilePlaylist) {
  const std::string first = root_.path() + "/first.wav";
  const std::string second = root_.path() + "/second.wav";
  writeTaggedWav(first, "First", "Ada", "Two Tones");
  writeTaggedWav(second, "Second", "Ben", "Two Tones");
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(bridge.listens()) << bridge.log();
  const auto mpv = startMpv({first, second});
  // Wait until the first track is published before skipping: an intent sent earlier could find no
  // player to act on.
  ASSERT_TRUE(eventually([] { return shows("First"); })) << bridge.log();

  using Status = platform::DeliveryOutcome::Status;
  EXPECT_EQ(platform::IntentDeliveryClient::deliverIntent("SkipNextIntent").status,
            Status::delivered);
  EXPECT_TRUE(eventually([] { return shows("Second"); })) << bridge.log();
  // The files differ in artist as well as title, so this shows that the rest of the record moved
  // on with the title.
  EXPECT_EQ(NowPlayingWidgetStore::load().artist(), "Ben");
  EXPECT_EQ(platform::IntentDeliveryClient::deliverIntent("SkipPreviousIntent").status,
            Status::delivered);
  EXPECT_TRUE(eventually([] { return shows("First"); })) << bridge.log();
}

// A fixture class of its own, because googletest allows only one per suite name; this one brings
// the shared checks and the music folder.
class MpvEveryButtonTest : public RealPlayerTest {};

// mpv-mpris always says Shuffle is on and takes no change to it: the widget hears why.
TEST_F(MpvEveryButtonTest, ShowsEmbeddedAndNearbyCoversAndRefusesAShuffleItIgnores) {
  requirePrograms({"mpv", "playerctl", "dbus-daemon", "ffmpeg"});
  ASSERT_TRUE(std::filesystem::exists(kMprisPlugin))
      << "mpv-mpris is missing: run scripts/install-deps";
  bus_ = std::make_unique<testsupport::PrivateSessionBus>();
  // The first track carries its cover inside and the second has another beside it, so skipping
  // between them exercises both ways of finding a cover.
  const auto files = makeAlbum(sharedFolder("library"), "m4a");
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(bridge.listens()) << bridge.log();
  testsupport::ChildProcess mpv(mpvCommand(files), root_.path() + "/mpv.log");

  // A non-empty shuffleRefusal makes checkEverything expect both shuffle presses to be refused
  // with exactly this text. The fields left out keep their defaults: covers shown, and at most one
  // store write in 10 steady seconds.
  checkEverything(bridge, {.player = "mpv", .shuffleRefusal = "the player kept Shuffle on"});
}

}  // namespace
}  // namespace melodrift
