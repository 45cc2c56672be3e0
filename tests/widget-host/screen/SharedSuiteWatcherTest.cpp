#include "widget-host/screen/SharedSuiteWatcher.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "platform/foundation/UserDefaults.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// What a serve loop does: wait on the descriptor (or a recheck), then ask.
// True as soon as `changed` says so; false when nothing is reported within the wait.
bool reportsAChangeWithin(SharedSuiteWatcher& watcher, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd ready{watcher.descriptor(), POLLIN, 0};
    // Never negative: poll would wait for ever.
    const auto wait = std::max(std::min(left, watcher.recheckAfter().value_or(left)),
                               std::chrono::milliseconds(0));
    ::poll(&ready, 1, static_cast<int>(wait.count()));
    if (watcher.changed()) return true;
  }
  return false;
}

melodrift::NowPlayingWidgetSnapshot playing(const std::string& title) {
  return testsupport::makeSnapshot({.title = title,
                                    .artist = "Artist",
                                    .album = "",
                                    .isPlaying = true,
                                    .updatedAt = Date(800000000)});
}

TEST(SharedSuiteWatcherTest, ReportsEachPublishAtOnceAndNothingElse) {
  testsupport::TemporaryDeviceRoot root;
  // The watcher may start before anything was ever published.
  SharedSuiteWatcher watcher;
  EXPECT_FALSE(reportsAChangeWithin(watcher, 50ms));

  struct Step {
    const char* name;
    void (*act)();
    bool reported;
  };
  const Step steps[] = {
      {"the first publish makes the suite",
       [] { melodrift::NowPlayingWidgetStore::save(playing("One")); }, true},
      {"a second publish", [] { melodrift::NowPlayingWidgetStore::save(playing("Two")); }, true},
      {"reads are no publish", [] { (void)melodrift::NowPlayingWidgetStore::load(); }, false},
      {"new artwork",
       [] {
         melodrift::NowPlayingWidgetStore::saveArtworkData(
             Data(std::vector<std::uint8_t>{1, 2, 3}));
       },
       true},
      {"nothing at all", [] {}, false},
      {"a clear", [] { melodrift::NowPlayingWidgetStore::clear(); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(reportsAChangeWithin(watcher, step.reported ? 2000ms : 150ms), step.reported);
    // Whatever was reported was reported once.
    EXPECT_FALSE(reportsAChangeWithin(watcher, 30ms));
  }
}

TEST(SharedSuiteWatcherTest, ACoverAndItsRecordPublishedTogetherAreOneChange) {
  testsupport::TemporaryDeviceRoot root;
  melodrift::NowPlayingWidgetStore::save(playing("One"));
  melodrift::NowPlayingWidgetStore::saveArtworkData(Data(std::vector<std::uint8_t>{9}));
  SharedSuiteWatcher watcher;
  // As a player changes tracks: the cover first, which waits for its record, then the record.
  melodrift::NowPlayingWidgetStore::saveArtworkData(Data(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(reportsAChangeWithin(watcher, SharedSuiteWatcher::kCoverWait / 4));
  melodrift::NowPlayingWidgetStore::save(playing("Two"));
  EXPECT_TRUE(reportsAChangeWithin(watcher, 2000ms));
  EXPECT_FALSE(reportsAChangeWithin(watcher, SharedSuiteWatcher::kCoverWait + 100ms))
      << "the cover was reported on its own too";
}

TEST(SharedSuiteWatcherTest, AnIdleWatcherTouchesNoFile) {
  testsupport::TemporaryDeviceRoot root;
  melodrift::NowPlayingWidgetStore::save(playing("One"));
  SharedSuiteWatcher watcher;
  // Its kept connection has looked at the suite; from now on nothing of the suite may change.
  const auto before = UserDefaults::suiteNames();
  struct stat files[3];
  const std::string base = root.path() + "/Preferences/" + before.front() + ".sqlite";
  const std::string names[] = {base, base + "-wal", base + "-shm"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::stat(names[i].c_str(), &files[i]), 0) << names[i];
  for (int look = 0; look < 20; ++look) EXPECT_FALSE(watcher.changed());
  EXPECT_FALSE(watcher.recheckAfter());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    struct stat after {};
    ASSERT_EQ(::stat(names[i].c_str(), &after), 0);
    EXPECT_EQ(after.st_size, files[i].st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, files[i].st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, files[i].st_mtim.tv_sec);
  }
}

}  // namespace
}  // namespace platform
