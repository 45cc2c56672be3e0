/*
 * Checks that one process can read the widget's record and artwork while another rewrites them,
 * and get whole values. A forked child saves numbered values in rising order; the parent loads in
 * a loop, takes the number out of what it got, builds the value for that number afresh and
 * compares the two. Numbers may repeat but not fall, and once a value has been seen the store may
 * not read as empty again.
 */
#include "shared/NowPlayingWidgetStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

constexpr int kWrites = 150;
constexpr int kMaximumReads = 20000;

// Distinct values of different sizes, so a mixture of two would not pass as either.
NowPlayingWidgetSnapshot snapshotNumber(int number) {
  // Number 13 gives 4 tracks (13 % 9) with artists 13 letters long, 19.5 elapsed of 213, not
  // playing, not starred and without a badge.
  std::vector<UpcomingTrackSnapshot> tracks;
  for (int track = 0; track < number % 9; ++track) {
    tracks.emplace_back("Queued " + std::to_string(track), std::string(number % 40, 'q'));
  }
  return testsupport::makeSnapshot(
      {.title = "Track " + std::to_string(number),
       .artist = std::string(number % 50, 'a'),
       .album = "Album",
       .isPlaying = number % 2 == 0,
       .elapsed = number * 1.5,
       .duration = 200.0 + number,
       .updatedAt = platform::Date(1000 + number),
       .isStarred = number % 3 == 0,
       .upcomingTracks = tracks,
       .formatBadge = number % 4 == 0 ? std::optional<std::string>("Hi-Res") : std::nullopt});
}

platform::Data artworkNumber(int number) {
  const std::string header = "ART " + std::to_string(number) + "\n";
  // Number 2 gives a 6-byte header and 16838 bytes of value 2. The newline ends the number even
  // where the fill is itself a digit, as for 48 to 57.
  std::string bytes =
      header + std::string(1000 + (number * 7919) % 60000, static_cast<char>(number));
  return platform::Data::fromString(bytes);
}

// The number in "Track <n>" / "ART <n>\n", or -1.
int numberAfter(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return -1;
  int number = 0;
  for (const char c : text.substr(prefix.size())) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
  }
  return number;
}

TEST(NowPlayingWidgetStoreProcessTest, AReaderInAnotherProcessSeesOnlyWholeValues) {
  // Made before the fork, so that both processes work under the same root.
  testsupport::TemporaryDeviceRoot root;
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child leaves through _exit, which skips the rest of the test and the destructor of root,
  // which the parent still needs.
  if (writer == 0) {
    for (int number = 0; number < kWrites; ++number) {
      NowPlayingWidgetStore::save(snapshotNumber(number));
      NowPlayingWidgetStore::saveArtworkData(artworkNumber(number));
    }
    ::_exit(0);
  }

  int lastSnapshot = -1;
  int lastArtwork = -1;
  int reads = 0;
  int status = 0;
  bool writerDone = false;
  while (!writerDone && reads < kMaximumReads) {
    // WNOHANG gives 0 while the child runs. The pass that finds it finished still reads both
    // values once more.
    writerDone = ::waitpid(writer, &status, WNOHANG) == writer;
    ++reads;
    const auto snapshot = NowPlayingWidgetStore::load();
    if (snapshot == NowPlayingWidgetSnapshot::empty()) {
      ASSERT_EQ(lastSnapshot, -1) << "empty after a record was published, read " << reads;
    } else {
      const int number = numberAfter(snapshot.title(), "Track ");
      ASSERT_GE(number, lastSnapshot) << snapshot;
      ASSERT_EQ(snapshot, snapshotNumber(number)) << "read " << reads;
      lastSnapshot = number;
    }
    const auto artwork = NowPlayingWidgetStore::loadArtworkData();
    if (!artwork) {
      ASSERT_EQ(lastArtwork, -1) << "artwork vanished, read " << reads;
    } else {
      const int number = numberAfter(artwork->view(), "ART ");
      ASSERT_GE(number, lastArtwork);
      ASSERT_TRUE(*artwork == artworkNumber(number)) << "mixed artwork, read " << reads;
      lastArtwork = number;
    }
  }
  // The loop can stop at the read limit with the child still running. Once the child has been
  // reaped a second wait would fail, hence the condition.
  if (!writerDone) {
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(NowPlayingWidgetStore::load(), snapshotNumber(kWrites - 1));
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), artworkNumber(kWrites - 1));
  std::cout << reads << " reads, last seen during writes: record " << lastSnapshot << ", artwork "
            << lastArtwork << "\n";
}

}  // namespace
}  // namespace melodrift
