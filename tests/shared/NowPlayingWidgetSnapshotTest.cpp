/*
 * Pins the snapshot values: the shared fallback shown when nothing is stored, the identity of a
 * queued track and the printed form. The fallback is one object for the whole process, so its
 * tests compare its date and its address across calls, threads and a load from an empty device.
 */
#include "shared/NowPlayingWidgetSnapshot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

TEST(NowPlayingWidgetSnapshotTest, EmptyIsTheFallbackStateAndNeverMoves) {
  platform::ScopedFixedClock clock(platform::Date(1000));
  testsupport::TemporaryDeviceRoot root;
  const auto& first = NowPlayingWidgetSnapshot::empty();
  EXPECT_EQ(first.title(), "Nothing Playing");
  EXPECT_EQ(first.artist(), "Open Melodrift");
  EXPECT_EQ(first.album(), "");
  EXPECT_FALSE(first.isPlaying());
  EXPECT_FALSE(first.isStarred());
  EXPECT_EQ(first.elapsed(), 0);
  EXPECT_EQ(first.duration(), 0);
  EXPECT_TRUE(first.upcomingTracks().empty());
  EXPECT_EQ(first.formatBadge(), std::nullopt);
  // An earlier test in the same process may already have built the shared value, so its date is
  // read here and not expected to be 1000.
  const auto madeAt = first.updatedAt();

  clock.clock().advance(5 * 60);
  EXPECT_EQ(NowPlayingWidgetSnapshot::empty().updatedAt(), madeAt);
  // Nothing is stored under the fresh root, so load falls back to the same value, date included.
  EXPECT_EQ(NowPlayingWidgetStore::load().updatedAt(), madeAt);
}

TEST(NowPlayingWidgetSnapshotTest, EmptyIsOneValueUnderConcurrentUse) {
  // Sized before the threads start: each writes only its own slot, and the references stay valid
  // because the vector never grows.
  std::vector<const NowPlayingWidgetSnapshot*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) {
    threads.emplace_back([&slot] { slot = &NowPlayingWidgetSnapshot::empty(); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto* address : seen) EXPECT_EQ(address, &NowPlayingWidgetSnapshot::empty());
}

TEST(NowPlayingWidgetSnapshotTest, TrackIdentityIsTitleHyphenArtistAndNotUnique) {
  EXPECT_EQ(UpcomingTrackSnapshot("Song", "Band").id(), "Song-Band");
  EXPECT_EQ(UpcomingTrackSnapshot("Song", "Band").id(), UpcomingTrackSnapshot("Song", "Band").id());
  // Both give "a-b-c", since a hyphen inside a title looks like the separator. Such ids cannot
  // serve as unique keys.
  EXPECT_EQ(UpcomingTrackSnapshot("a-b", "c").id(), UpcomingTrackSnapshot("a", "b-c").id());
}

TEST(NowPlayingWidgetSnapshotTest, PrintsEveryField) {
  std::ostringstream out;
  // Date(0) is the start of 2001 in UTC, and the printed form adds the raw seconds in brackets.
  out << NowPlayingWidgetSnapshot("T", "A", "L", true, 1.5, 2, platform::Date(0), false,
                                  {UpcomingTrackSnapshot("N", "M")}, "Hi-Res");
  EXPECT_EQ(
      out.str(),
      "NowPlayingWidgetSnapshot(title: \"T\", artist: \"A\", album: \"L\", isPlaying: true, "
      "elapsed: 1.5, duration: 2, updatedAt: 2001-01-01T00:00:00.000Z (0.000), isStarred: false, "
      "upcomingTracks: [UpcomingTrackSnapshot(title: \"N\", artist: \"M\")], "
      "formatBadge: \"Hi-Res\")");
}

}  // namespace
}  // namespace melodrift
