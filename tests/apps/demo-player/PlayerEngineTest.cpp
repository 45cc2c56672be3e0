/*
 * Drives the player engine through intents and direct calls, with time handed in as dates counted
 * from kStart, so no test waits for a real clock. The usual path is to build an engine from a
 * playlist, change it at a chosen date and read a snapshot at the same or a later date. The
 * snapshot is the main evidence: current title, elapsed time, play state, star and upcoming queue.
 * Later steps in a test build on the state left by earlier ones, so their order matters.
 */
#include "apps/demo-player/PlayerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shared/NowPlayingWidgetStoreWrites.h"

namespace melodrift {
namespace {

// The durations add up to 710 s (200 + 180 + 240 + 90), and the clock tests depend on that sum and
// on "One" lasting 200 s. Only "Two" carries a format badge, so a badge in a snapshot shows which
// track it came from.
std::vector<PlaylistTrack> fourTracks() {
  return {{"One", "Ada", "First", 200, std::nullopt, std::nullopt},
          {"Two", "Ben", "First", 180, "Hi-Res", std::nullopt},
          {"Three", "Cy", "Second", 240, std::nullopt, std::nullopt},
          {"Four", "Di", "Second", 90, std::nullopt, std::nullopt}};
}

// Puts the current title first and the queue after it, so one comparison covers both. The result
// is one longer than the queue.
std::vector<std::string> titles(const NowPlayingWidgetSnapshot& snapshot) {
  std::vector<std::string> names{snapshot.title()};
  for (const auto& track : snapshot.upcomingTracks()) names.push_back(track.title());
  return names;
}

const platform::Date kStart(800000000);

TEST(PlayerEngine, ObeysEachIntentFromAKnownState) {
  struct Case {
    const char* intent;
    // Applied to a fresh player that has played 10 s of track "Two".
    std::function<void(const NowPlayingWidgetSnapshot& before,
                       const NowPlayingWidgetSnapshot& after)>
        expect;
  };
  // Each row gets its own engine, so no intent sees what another row changed.
  const Case cases[] = {
      {"TogglePlaybackIntent",
       [](const auto& before, const auto& after) {
         EXPECT_TRUE(before.isPlaying());
         EXPECT_FALSE(after.isPlaying());
         EXPECT_EQ(after.title(), "Two");
         EXPECT_DOUBLE_EQ(after.elapsed(), 10);
       }},
      {"SkipNextIntent",
       [](const auto&, const auto& after) {
         // From "Two", a skip makes "Three" current and leaves only "Four" queued. "One" does not
         // come back at the end of the queue.
         EXPECT_EQ(titles(after), (std::vector<std::string>{"Three", "Four"}));
         EXPECT_DOUBLE_EQ(after.elapsed(), 0);
         EXPECT_TRUE(after.isPlaying());
       }},
      {"SkipPreviousIntent",
       [](const auto&, const auto& after) {
         // Ten seconds in, "previous" starts the track again.
         EXPECT_EQ(after.title(), "Two");
         EXPECT_DOUBLE_EQ(after.elapsed(), 0);
       }},
      {"ToggleShuffleIntent",
       [](const auto& before, const auto& after) {
         EXPECT_EQ(after.title(), "Two");
         auto sortedBefore = titles(before);
         auto sortedAfter = titles(after);
         EXPECT_NE(sortedAfter, (std::vector<std::string>{"Two", "Three", "Four"}));
         // Sorting makes the check independent of the shuffled order. It shows that "One", already
         // played before the shuffle, is back in the queue and that no track is lost or doubled.
         std::sort(sortedAfter.begin(), sortedAfter.end());
         EXPECT_EQ(sortedAfter, (std::vector<std::string>{"Four", "One", "Three", "Two"}));
       }},
      {"ToggleStarCurrentTrackIntent",
       [](const auto& before, const auto& after) {
         EXPECT_FALSE(before.isStarred());
         EXPECT_TRUE(after.isStarred());
         EXPECT_EQ(after.title(), "Two");
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.intent);
    PlayerEngine engine(fourTracks(), kStart, 7);
    // The skip happens at kStart itself, so "Two" begins at zero and the date ten seconds later
    // reads as 10 s elapsed.
    engine.skipNext(kStart);
    const platform::Date now = kStart.addingTimeInterval(10);
    const auto before = engine.snapshot(now);
    ASSERT_TRUE(engine.perform(row.intent, now));
    row.expect(before, engine.snapshot(now));
  }
}

TEST(PlayerEngine, RefusesUnknownIntentsAndChangesNothing) {
  PlayerEngine engine(fourTracks(), kStart, 7);
  const auto before = engine.snapshot(kStart);
  EXPECT_FALSE(engine.perform("DeleteLibraryIntent", kStart));
  // Both snapshots use the same date. With different dates the elapsed time alone would make them
  // unequal.
  EXPECT_EQ(engine.snapshot(kStart), before);
}

TEST(PlayerEngine, PreviousEarlyInATrackGoesBackAndStarsFollowTheTrack) {
  PlayerEngine engine(fourTracks(), kStart, 7);
  engine.toggleStarCurrentTrack(kStart);
  engine.skipNext(kStart);
  EXPECT_FALSE(engine.snapshot(kStart).isStarred());
  // One second into "Two", previous goes back to "One", while the intent table shows that at ten
  // seconds it restarts the track.
  engine.skipPrevious(kStart.addingTimeInterval(1));
  const auto back = engine.snapshot(kStart.addingTimeInterval(1));
  EXPECT_EQ(back.title(), "One");
  EXPECT_TRUE(back.isStarred());
  engine.toggleStarCurrentTrack(kStart.addingTimeInterval(1));
  EXPECT_FALSE(engine.snapshot(kStart.addingTimeInterval(1)).isStarred());
}

TEST(PlayerEngine, TheClockMovesThroughTracksAndPausingStopsIt) {
  PlayerEngine engine(fourTracks(), kStart, 7);
  // advance returns whether the current track changed. At 199 s "One" still has a second to go, so
  // the answer is false.
  EXPECT_FALSE(engine.advance(kStart.addingTimeInterval(199)));
  // 200 s for "One", then 5 s into "Two".
  EXPECT_TRUE(engine.advance(kStart.addingTimeInterval(205)));
  const auto snapshot = engine.snapshot(kStart.addingTimeInterval(205));
  EXPECT_EQ(snapshot.title(), "Two");
  EXPECT_DOUBLE_EQ(snapshot.elapsed(), 5);
  EXPECT_EQ(snapshot.formatBadge(), std::optional<std::string>("Hi-Res"));

  engine.togglePlayback(kStart.addingTimeInterval(205));
  // Paused at 205 s, the engine ignores the next 4795 s: no track change, and the elapsed time
  // stays at 5 s.
  EXPECT_FALSE(engine.advance(kStart.addingTimeInterval(5000)));
  EXPECT_DOUBLE_EQ(engine.snapshot(kStart.addingTimeInterval(5000)).elapsed(), 5);
}

TEST(PlayerEngine, TinyDurationsAndLongSleepsAdvanceWithoutWalkingEveryTrack) {
  const std::vector<PlaylistTrack> blips{{"Blip", "Ada", "", 1e-9, std::nullopt, std::nullopt},
                                         {"Bleep", "Ben", "", 1e-9, std::nullopt, std::nullopt}};
  struct Case {
    const char* name;
    std::vector<PlaylistTrack> tracks;
    double later;
    const char* title;
    double elapsed;
  };
  // With a floor of 0.5 s, 0.7 s is one whole "Blip" and 0.2 s of "Bleep". Two blips make a round
  // of 1 s, so 86400.25 s ends 0.25 s into "Blip" again. A million rounds of 710 s plus 205 s ends
  // 5 s into "Two".
  const Case cases[] = {
      // A track shorter than the floor plays for the floor.
      {"one floor", blips, 0.7, "Bleep", 0.2},
      {"a day of blips", blips, 86400.25, "Blip", 0.25},
      // 710 s is one round of the four tracks.
      {"a million rounds", fourTracks(), 710e6 + 205, "Two", 5},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    PlayerEngine engine(row.tracks, kStart, 7);
    EXPECT_TRUE(engine.advance(kStart.addingTimeInterval(row.later)));
    const auto snapshot = engine.snapshot(kStart.addingTimeInterval(row.later));
    EXPECT_EQ(snapshot.title(), row.title);
    // An exact comparison would be too strict: near 7.1e8 a double moves in steps of about 1.2e-7,
    // so the remainder carries rounding error.
    EXPECT_NEAR(snapshot.elapsed(), row.elapsed, 1e-6);
    EXPECT_GE(snapshot.duration(), PlayerEngine::kShortestTrackSeconds);
  }
}

TEST(PlayerEngine, ShuffleOffRestoresThePlaylistOrder) {
  PlayerEngine engine(fourTracks(), kStart, 7);
  engine.skipNext(kStart);
  engine.toggleShuffle(kStart);
  engine.toggleShuffle(kStart);
  EXPECT_EQ(titles(engine.snapshot(kStart)), (std::vector<std::string>{"Two", "Three", "Four"}));
  EXPECT_FALSE(engine.isShuffled());
}

TEST(PlayerEngine, TheLastTrackHasAnEmptyQueueAndNextStartsOver) {
  PlayerEngine engine(fourTracks(), kStart, 7);
  // Three skips lead from "One" to "Four", the last track. The fourth, below, wraps round to the
  // start.
  for (int i = 0; i < 3; ++i) engine.skipNext(kStart);
  EXPECT_TRUE(engine.snapshot(kStart).upcomingTracks().empty());
  engine.skipNext(kStart);
  EXPECT_EQ(engine.snapshot(kStart).title(), "One");
}

TEST(PlayerEngine, ALongPlaylistPublishesABoundedQueueThatFollowsTheCurrentTrack) {
  std::vector<PlaylistTrack> tracks;
  for (int i = 0; i < 5000; ++i) {
    tracks.push_back({"T" + std::to_string(i), "A", "", 60, std::nullopt, std::nullopt});
  }
  PlayerEngine engine(std::move(tracks), kStart, 7);
  const std::size_t cap = NowPlayingWidgetStoreWrites::kPublishedUpcomingTracks;
  // The starts cover the head of the list, its middle and its end. After 5000 - cap skips, cap - 1
  // tracks remain, the first point where the queue falls short of the cap.
  for (const std::size_t skips :
       {std::size_t{0}, std::size_t{4000}, 5000 - cap, std::size_t{4990}}) {
    SCOPED_TRACE(skips);
    // Copying the engine lets each row count its skips from "T0" instead of from where the row
    // before stopped.
    PlayerEngine skipped = engine;
    for (std::size_t i = 0; i < skips; ++i) skipped.skipNext(kStart);
    const auto names = titles(skipped.snapshot(kStart));
    // After some skips, 4999 - skips tracks follow the current one. The extra 1 is the current
    // title, which titles() puts in front.
    ASSERT_EQ(names.size(), 1 + std::min(cap, 4999 - skips));
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(names[i], "T" + std::to_string(skips + i));
  }
}

}  // namespace
}  // namespace melodrift
