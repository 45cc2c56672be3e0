#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/intents/IntentDeliveryClient.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/apps/mpris-bridge/RunningBridge.h"
#include "tests/apps/mpris-bridge/TaggedAudio.h"
#include "tests/support/PrivateSessionBus.h"

namespace melodrift {

// The bridge against a real player from Debian, each test with one player
// on a private bus, checked as a user would: what the widget shows, and what
// the widget's buttons do to the player, as playerctl (an independent
// controller) sees it. One player serves every check of a test: starting a
// player is what takes time.
class RealPlayerTest : public ::testing::Test {
 protected:
  using Status = platform::DeliveryOutcome::Status;

  // What a player does with each button: "delivered", or refused with this reason.
  struct Expectations {
    std::string player;  // as playerctl and --player name it
    bool showsCovers = true;
    // Empty: shuffle turns on and off; else the refusal turning it over gets.
    std::string shuffleRefusal;
    int steadySeconds = 10;
    int maxSteadyWrites = 1;
  };

  void requirePrograms(const std::vector<std::string>& programs) {
    for (const auto& program : programs) {
      ASSERT_TRUE(testsupport::findProgram(program))
          << program << " is missing: run scripts/install-deps";
    }
  }

  // A folder others may read: a player running as another user reads the music there.
  std::string sharedFolder(const std::string& name) {
    const std::string folder = music_ + "/" + name;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    return folder;
  }

  void SetUp() override {
    char pattern[] = "/tmp/melodrift-music-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    music_ = pattern;
    std::filesystem::permissions(music_, std::filesystem::perms(0755));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(music_, ignored);
  }

  // Two tracks of one album in two folders under `folder`, tagged in several
  // scripts; the first with its cover embedded, the second with another cover
  // beside it, as cover.jpg.
  std::vector<std::string> makeAlbum(const std::string& folder, const std::string& extension) {
    const std::string first = folder + "/disc 1";
    const std::string second = folder + "/disc 2";
    for (const auto& disc : {first, second}) {
      std::filesystem::create_directories(disc);
      std::filesystem::permissions(disc, std::filesystem::perms(0755));
    }
    embeddedCover_ = TaggedAudio::makeCover(music_ + "/embedded.jpg", "blue");
    besideCover_ = TaggedAudio::makeCover(second + "/cover.jpg", "red");
    std::vector<std::string> files{
        TaggedAudio{kFirstTitle, kFirstArtist, kAlbum, 1, extension, true}.makeIn(first,
                                                                                  embeddedCover_),
        TaggedAudio{kSecondTitle, kSecondArtist, kAlbum, 2, extension, false}.makeIn(second)};
    for (const auto& file : {files[0], files[1], besideCover_})
      std::filesystem::permissions(file, std::filesystem::perms(0644));
    return files;
  }

  // True when the widget's cover has the bytes of the file at `path`.
  static bool coverIs(const std::string& path) {
    return NowPlayingWidgetStore::loadArtworkData() ==
           platform::Data::fromString(testsupport::readFile(path));
  }

  std::string playerctl(const std::string& player, const std::vector<std::string>& command) {
    std::vector<std::string> argv{"playerctl", "--player=" + player};
    argv.insert(argv.end(), command.begin(), command.end());
    auto result = testsupport::runCommand(argv);
    while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
  }

  static bool shows(const std::string& title) {
    return NowPlayingWidgetStore::load().title() == title;
  }

  platform::DeliveryOutcome deliver(const std::string& intent) {
    return platform::IntentDeliveryClient::deliverIntent(intent);
  }

  // One row of the table a run prints: the player, the behaviour, what was seen.
  void report(const std::string& player, const std::string& behaviour, const std::string& seen) {
    std::cout << "[player-table] " << player << " | " << behaviour << " | " << seen << std::endl;
  }

  // Every check, in the order one player can serve them all.
  void checkEverything(RunningBridge& bridge, const Expectations& expected) {
    const std::string& name = expected.player;
    // What it plays: texts, state, cover, position.
    ASSERT_TRUE(testsupport::eventually(
        [] { return shows(kFirstTitle) && NowPlayingWidgetStore::load().isPlaying(); },
        std::chrono::seconds(15)))
        << bridge.log();
    const auto shown = NowPlayingWidgetStore::load();
    EXPECT_EQ(shown.artist(), kFirstArtist);
    EXPECT_EQ(shown.album(), kAlbum);
    report(name, "title, artists, album",
           shown.title() + " / " + shown.artist() + " / " + shown.album());
    if (expected.showsCovers) {
      EXPECT_TRUE(testsupport::eventually([&] { return coverIs(embeddedCover_); })) << bridge.log();
    }
    report(name, "embedded cover", coverSeen());
    const double playerPosition = std::stod("0" + playerctl(name, {"position"}));
    const double elapsed =
        shown.elapsed() + platform::Date::now().timeIntervalSince(shown.updatedAt());
    EXPECT_NEAR(elapsed, playerPosition, 1.5);
    report(name, "position",
           "published " + std::to_string(elapsed) + " s, player says " +
               std::to_string(playerPosition) + " s");

    // A steady track: the store is not written again, the player is not left.
    std::set<double> records;
    const auto following = [&] {
      const std::string log = bridge.log();
      std::size_t count = 0;
      for (auto at = log.find("following org."); at != std::string::npos;
           at = log.find("following org.", at + 1))
        ++count;
      return count;
    };
    const std::size_t followedBefore = following();
    const auto steadyUntil =
        std::chrono::steady_clock::now() + std::chrono::seconds(expected.steadySeconds);
    records.insert(NowPlayingWidgetStore::load().updatedAt().timeIntervalSinceReferenceDate());
    while (std::chrono::steady_clock::now() < steadyUntil) {
      records.insert(NowPlayingWidgetStore::load().updatedAt().timeIntervalSinceReferenceDate());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::size_t writes = records.size() - 1;
    EXPECT_LE(writes, static_cast<std::size_t>(expected.maxSteadyWrites)) << bridge.log();
    EXPECT_EQ(following(), followedBefore) << bridge.log();
    report(name, "steady track, " + std::to_string(expected.steadySeconds) + " s",
           std::to_string(writes) + " store writes, " +
               std::to_string(following() - followedBefore) + " changes of player");

    // Play/pause both ways.
    for (const char* status : {"Paused", "Playing"}) {
      const auto outcome = deliver("TogglePlaybackIntent");
      EXPECT_EQ(outcome.status, Status::delivered) << outcome << bridge.log();
      EXPECT_TRUE(testsupport::eventually([&] { return playerctl(name, {"status"}) == status; }));
      EXPECT_TRUE(testsupport::eventually([&] {
        return NowPlayingWidgetStore::load().isPlaying() == (std::string(status) == "Playing");
      })) << bridge.log();
      report(name, std::string("play/pause to ") + status,
             platform::describe(outcome) + ", player " + playerctl(name, {"status"}));
    }

    // Shuffle both ways, or refused with the player's reason.
    const std::string shuffleBefore = playerctl(name, {"shuffle"});
    for (int turn = 0; turn < 2; ++turn) {
      const std::string was = playerctl(name, {"shuffle"});
      const auto outcome = deliver("ToggleShuffleIntent");
      const std::string now = playerctl(name, {"shuffle"});
      if (expected.shuffleRefusal.empty()) {
        EXPECT_EQ(outcome.status, Status::delivered) << outcome << bridge.log();
        EXPECT_NE(now, was);
      } else {
        EXPECT_EQ(outcome, (platform::DeliveryOutcome{Status::refused, expected.shuffleRefusal}));
      }
      report(name, "shuffle from " + was, platform::describe(outcome) + ", player " + now);
    }
    EXPECT_EQ(playerctl(name, {"shuffle"}), shuffleBefore);

    // Next and previous.
    const auto next = deliver("SkipNextIntent");
    EXPECT_EQ(next.status, Status::delivered) << next << bridge.log();
    EXPECT_TRUE(testsupport::eventually([] { return shows(kSecondTitle); })) << bridge.log();
    EXPECT_EQ(NowPlayingWidgetStore::load().artist(), kSecondArtist);
    report(name, "next",
           platform::describe(next) + ", shows " + NowPlayingWidgetStore::load().title());
    if (expected.showsCovers) {
      EXPECT_TRUE(testsupport::eventually([&] { return coverIs(besideCover_); })) << bridge.log();
    }
    report(name, "cover beside the file", coverSeen());
    const auto previous = deliver("SkipPreviousIntent");
    EXPECT_EQ(previous.status, Status::delivered) << previous << bridge.log();
    EXPECT_TRUE(testsupport::eventually([] { return shows(kFirstTitle); })) << bridge.log();
    report(name, "previous",
           platform::describe(previous) + ", shows " + NowPlayingWidgetStore::load().title());
  }

  std::string coverSeen() const {
    if (coverIs(embeddedCover_)) return "the embedded JPEG";
    if (coverIs(besideCover_)) return "cover.jpg beside the file";
    const auto cover = NowPlayingWidgetStore::loadArtworkData();
    return cover ? std::to_string(cover->size()) + " other bytes" : "none";
  }

  static constexpr const char* kFirstTitle = "Ünïcode Tïtle 東京";
  static constexpr const char* kFirstArtist = "Ada Lövelace";
  static constexpr const char* kAlbum = "Éngines مرحبا";
  static constexpr const char* kSecondTitle = "Второй";
  static constexpr const char* kSecondArtist = "Ben";

  testsupport::TemporaryDeviceRoot root_;
  // Outlives TearDown: a player that quits there still has its bus.
  std::unique_ptr<testsupport::PrivateSessionBus> bus_;
  std::string music_;
  std::string embeddedCover_;
  std::string besideCover_;
};

}  // namespace melodrift
