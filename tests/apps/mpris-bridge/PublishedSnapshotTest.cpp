/*
 * Checks what the bridge publishes for a track, when a new reading counts as a change, and how
 * stars are kept. publishedSnapshot turns a player's reading into the widget's snapshot, and
 * showsTheSame compares two snapshots by what a viewer would see at the later time, not field by
 * field. StarStore derives a key from the track and its player, and that key is what toggle and
 * isStarred work on.
 */
#include "apps/mpris-bridge/PublishedSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "apps/mpris-bridge/StarStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

TEST(PublishedSnapshot, TakesTheReadingAndKeepsThePositionWithinTheTrack) {
  const platform::Date readAt(800000000);
  const TrackMetadata track{"/t/1", "Song", {"Ada", "Ben"}, "Album", 200, "", "file:///a.flac"};
  struct Row {
    const char* name;
    double length;
    double position;
    double elapsed;
    double duration;
  };
  // The position is held between 0 and the length: 250 of 200 becomes 200, and -3 becomes 0. A
  // length of 0 or NaN is published as 0, meaning unknown, and then sets no upper bound, so 75
  // stays 75.
  const std::vector<Row> rows{
      {"within the track", 200, 42.5, 42.5, 200},   {"past the end", 200, 250, 200, 200},
      {"before the start", 200, -3, 0, 200},        {"unknown length", 0, 75, 75, 0},
      {"a length that is no number", NAN, 5, 5, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TrackMetadata timed = track;
    timed.lengthSeconds = row.length;
    const auto snapshot =
        publishedSnapshot({timed, true, row.position, readAt, {{"Next", "Cy"}}, true});
    EXPECT_EQ(snapshot, testsupport::makeSnapshot({.title = "Song",
                                                   .artist = "Ada, Ben",
                                                   .album = "Album",
                                                   .isPlaying = true,
                                                   .elapsed = row.elapsed,
                                                   .duration = row.duration,
                                                   .updatedAt = readAt,
                                                   .isStarred = true,
                                                   .upcomingTracks = {{"Next", "Cy"}}}));
  }
}

// A URL names the track whatever the player, so it is the whole key. A track id is only unique
// within one player, so the bus name goes into that key; with neither there is no key and so
// nothing to star.
TEST(StarStore, KeepsAStarPerTrackByURLElseByTrackIdWithinItsPlayer) {
  testsupport::TemporaryDeviceRoot root;
  const TrackMetadata byUrl{"/t/1", "", {}, "", 0, "", "file:///a.flac"};
  const TrackMetadata byId{"/t/1", "", {}, "", 0, "", ""};
  EXPECT_EQ(StarStore::trackKey("org.mpris.MediaPlayer2.a", byUrl), "url file:///a.flac");
  EXPECT_EQ(StarStore::trackKey("org.mpris.MediaPlayer2.a", byId),
            "track org.mpris.MediaPlayer2.a /t/1");
  EXPECT_EQ(StarStore::trackKey("org.mpris.MediaPlayer2.a", TrackMetadata{}), std::nullopt);

  // Two unrelated keys: starring one must leave the other alone. toggle returns the new state, and
  // a second call takes the star away again.
  const std::string song = *StarStore::trackKey("org.mpris.MediaPlayer2.a", byUrl);
  const std::string other = *StarStore::trackKey("org.mpris.MediaPlayer2.b", byId);
  EXPECT_FALSE(StarStore::isStarred(song));
  EXPECT_EQ(StarStore::toggle(song), true);
  EXPECT_TRUE(StarStore::isStarred(song));
  EXPECT_FALSE(StarStore::isStarred(other));
  EXPECT_EQ(StarStore::toggle(song), false);
  EXPECT_FALSE(StarStore::isStarred(song));
}

TEST(PublishedSnapshot, ATrackThatMovesOnAsPublishedShowsTheSame) {
  const platform::Date at(800000000);
  // Only the state, position, reading time and title vary, so a row differs in nothing but what
  // its name says.
  auto snapshot = [](bool playing, double elapsed, platform::Date readAt,
                     const std::string& title = "Song") {
    return NowPlayingWidgetSnapshot(title, "Ada", "Album", playing, elapsed, 200, readAt, false, {},
                                    std::nullopt);
  };
  auto later = [&](double seconds) {
    return platform::Date(at.timeIntervalSinceReferenceDate() + seconds);
  };
  const auto playing = snapshot(true, 40, at);
  const auto paused = snapshot(false, 40, at);
  struct Row {
    const char* name;
    NowPlayingWidgetSnapshot published;
    NowPlayingWidgetSnapshot next;
    bool same;
  };
  // While playing, the expected position is the published one plus the time between readings: 40 +
  // 10 = 50, so 50.2 is the same track moving on, while 55 is a seek. Paused, no time is added, so
  // 41 after 40 is a move. In the last row 199 + 9 = 208 is capped at the length of 200, which
  // matches the new reading.
  const std::vector<Row> rows{
      {"read again 10 s later, 10 s on", playing, snapshot(true, 50.2, later(10)), true},
      {"read again, a seek of 5 s", playing, snapshot(true, 55, later(10)), false},
      {"paused and read again later", paused, snapshot(false, 40, later(10)), true},
      {"paused, then moved", paused, snapshot(false, 41, later(10)), false},
      {"now paused", playing, snapshot(false, 40, at), false},
      {"another title", playing, snapshot(true, 40, at, "Other"), false},
      {"playing past the end stays at the end", snapshot(true, 199, at),
       snapshot(true, 200, later(9)), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(showsTheSame(row.published, row.next), row.same);
  }
}

}  // namespace
}  // namespace melodrift
