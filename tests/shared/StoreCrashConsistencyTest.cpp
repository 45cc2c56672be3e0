#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

constexpr int kKills = 200;
// A writer that is never killed stops by itself, so no test run leaves one behind.
constexpr int kMaximumWriterRounds = 100000;
// Work done between the writer's signal and the kill: spreads the kill over
// the whole of a write without reading the clock.
constexpr unsigned kMaximumSpin = 400000;

platform::Data image(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + seed);
  return platform::Data(std::move(bytes));
}

// Two complete images of different sizes and content, so a torn file is neither.
const std::vector<platform::Data>& images() {
  static const std::vector<platform::Data> all = {image(200'000, 1), image(300'000, 2)};
  return all;
}

NowPlayingWidgetSnapshot record(int number) {
  std::vector<UpcomingTrackSnapshot> queue;
  for (int track = 0; track < number * 20; ++track) {
    queue.emplace_back("Queued " + std::to_string(track), "Artist " + std::to_string(number));
  }
  return testsupport::makeSnapshot({.title = "Track " + std::to_string(number),
                                    .artist = "Band",
                                    .album = "Album",
                                    .isPlaying = number % 2 == 0,
                                    .elapsed = number * 10.0,
                                    .updatedAt = platform::Date(1000 + number),
                                    .upcomingTracks = queue});
}

const std::vector<NowPlayingWidgetSnapshot>& records() {
  static const std::vector<NowPlayingWidgetSnapshot> all = {record(0), record(1), record(2)};
  return all;
}

std::string temporaryPrefix() {
  return std::string(".") + NowPlayingWidgetStore::kArtworkFileName + ".tmp-";
}

std::vector<std::string> entriesStartingWith(const std::string& directory,
                                             const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

// Forks a writer that alternates `save` and `saveArtworkData` and writes one
// byte to `signal` as each write starts; it runs until killed.
pid_t startWriter(int signal, int first) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (int round = first; round < first + kMaximumWriterRounds; ++round) {
    const char tick = 'w';
    if (::write(signal, &tick, 1) != 1) ::_exit(2);
    if (round % 2 == 0) {
      NowPlayingWidgetStore::save(
          records()[static_cast<std::size_t>(round / 2) % records().size()]);
    } else {
      NowPlayingWidgetStore::saveArtworkData(images()[static_cast<std::size_t>(round / 2) % 2]);
    }
  }
  ::_exit(0);
}

TEST(StoreCrashConsistencyTest, AKilledWriterLeavesWholeValuesAndNoPileOfTemporaries) {
  testsupport::TemporaryDeviceRoot root;
  const std::string container = NowPlayingWidgetStore::containerURL()->path();
  // Files the sweep must leave alone: another naming, and a temporary of a live writer.
  const std::vector<std::string> foreign = {
      "nowPlayingArtwork.jpg.bak",
      ".other.jpg.tmp-1-0123456789abcdef",
      temporaryPrefix() + std::to_string(::getpid()) + "-0123456789abcdef",
  };
  for (const auto& name : foreign) std::ofstream(container + "/" + name) << "keep";

  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> ticks(1, 6);
  std::uniform_int_distribution<unsigned> spin(0, kMaximumSpin);
  bool seenRecord = false;
  bool seenArtwork = false;
  std::size_t mostStale = 0;
  int killsMidArtworkWrite = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(testing::Message() << "kill " << kill);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t writer = startWriter(pipe[1], kill);
    ASSERT_GT(writer, 0);
    ::close(pipe[1]);
    // Kill while the writer is inside its n-th write, some way into it.
    char tick = 0;
    for (int n = ticks(random); n > 0 && ::read(pipe[0], &tick, 1) == 1; --n) {
    }
    volatile unsigned work = spin(random);
    while (work > 0) work = work - 1u;
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ::close(pipe[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";

    const auto loaded = NowPlayingWidgetStore::load();
    if (loaded == NowPlayingWidgetSnapshot::empty()) {
      ASSERT_FALSE(seenRecord) << "a published record was lost";
    } else {
      ASSERT_NE(std::find(records().begin(), records().end(), loaded), records().end()) << loaded;
      seenRecord = true;
    }
    const auto artwork = NowPlayingWidgetStore::loadArtworkData();
    if (!artwork) {
      ASSERT_FALSE(seenArtwork) << "published artwork was lost";
    } else {
      ASSERT_TRUE(*artwork == images()[0] || *artwork == images()[1])
          << "torn artwork of " << artwork->size() << " bytes";
      seenArtwork = true;
    }
    // The live writer's temporary is one of them and always stays.
    const std::size_t stale = entriesStartingWith(container, temporaryPrefix()).size() - 1;
    mostStale = std::max(mostStale, stale);
    if (stale > 0) ++killsMidArtworkWrite;
    // Each write sweeps what dead writers left, so at most the last one's remains.
    ASSERT_LE(stale, 2u);
  }
  EXPECT_TRUE(seenRecord && seenArtwork) << "no write ever completed before a kill";

  NowPlayingWidgetStore::saveArtworkData(images()[0]);
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), images()[0]);
  for (const auto& name : foreign) {
    EXPECT_EQ(testsupport::readFile(container + "/" + name), "keep") << name;
  }
  EXPECT_EQ(entriesStartingWith(container, temporaryPrefix()),
            std::vector<std::string>{foreign.back()});
  std::cout << kKills << " kills, " << killsMidArtworkWrite
            << " with a temporary left behind, at most " << mostStale << " at once\n";
}

}  // namespace
}  // namespace melodrift
