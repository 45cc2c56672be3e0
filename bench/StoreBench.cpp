// What one widget request costs: loading the record and the artwork from the
// shared store, and a whole timeline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/SampleEntry.h"
#include "extension/timeline/NowPlayingWidgetProvider.h"
#include "platform/foundation/DeviceRoot.h"
#include "shared/NowPlayingWidgetStore.h"

namespace {

using melodrift::NowPlayingWidgetSnapshot;
using melodrift::NowPlayingWidgetStore;

// A fresh device root for one benchmark, so nothing touches the user's own.
class ScratchDeviceRoot {
 public:
  ScratchDeviceRoot() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "melodrift-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a mutable
    // string.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    platform::DeviceRoot::override(path_);
  }
  ~ScratchDeviceRoot() {
    platform::DeviceRoot::override("");
    // The error_code overload keeps remove_all from throwing, since an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would delete the directory and change the override while the other object
  // still needs both.
  ScratchDeviceRoot(const ScratchDeviceRoot&) = delete;
  ScratchDeviceRoot& operator=(const ScratchDeviceRoot&) = delete;

 private:
  std::string path_;
};

// Everything but the queue is fixed, so the argument alone sets the size of the record. Titles are
// all distinct, while artists repeat every 17 tracks: 0 and 17 are both "Some Artist 0".
NowPlayingWidgetSnapshot snapshotWithQueue(int tracks) {
  std::vector<melodrift::UpcomingTrackSnapshot> queue;
  for (int i = 0; i < tracks; ++i) {
    queue.emplace_back("Queued Track Number " + std::to_string(i),
                       "Some Artist " + std::to_string(i % 17));
  }
  return NowPlayingWidgetSnapshot("Lanterns Over Tidewater", "The Quiet Meridian", "Harbour Lights",
                                  true, 47, 231.5, platform::Date(756000000), true,
                                  std::move(queue), "Hi-Res");
}

// Fills the buffer with a repeatable pattern that wraps at 256: byte 0 is 7, byte 1 is 38, and
// byte 9 is 286 cut to 30. The result is not a JPEG.
platform::Data artworkOfSize(std::size_t bytes) {
  std::vector<std::uint8_t> content(bytes);
  for (std::size_t i = 0; i < bytes; ++i) content[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return platform::Data(std::move(content));
}

void BM_Load(benchmark::State& state) {
  // Declared first and so destroyed last: the directory outlives the other locals.
  const ScratchDeviceRoot root;
  const auto snapshot = snapshotWithQueue(static_cast<int>(state.range(0)));
  NowPlayingWidgetStore::save(snapshot);
  for (auto _ : state) benchmark::DoNotOptimize(NowPlayingWidgetStore::load());
  // A record past the store's bound reads as empty, and costs only the look at its size.
  const auto loaded = NowPlayingWidgetStore::load();
  // Tested before the comparison with the saved record, so a queue too long for the store gets a
  // label, and any other difference is an error.
  if (loaded == NowPlayingWidgetSnapshot::empty()) {
    state.SetLabel("past the record bound: reads as empty");
  } else if (loaded != snapshot) {
    state.SkipWithError("the record did not round-trip");
  }
}
BENCHMARK(BM_Load)->ArgName("tracks")->Arg(0)->Arg(3)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(
    benchmark::kMicrosecond);

void BM_LoadArtworkData(benchmark::State& state) {
  const ScratchDeviceRoot root;
  const auto bytes = static_cast<std::size_t>(state.range(0));
  NowPlayingWidgetStore::saveArtworkData(artworkOfSize(bytes));
  for (auto _ : state) benchmark::DoNotOptimize(NowPlayingWidgetStore::loadArtworkData());
  if (NowPlayingWidgetStore::loadArtworkData()->size() != bytes)
    state.SkipWithError("artwork missing");
  // Counting bytes turns the result into a throughput, which can be compared between the two
  // sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LoadArtworkData)
    ->ArgName("bytes")
    ->Arg(100 * 1024)
    ->Arg(5 * 1024 * 1024)
    ->Unit(benchmark::kMicrosecond);

// The widget host's usual request: a 3-track record and a 100 KB cover.
void BM_GetTimeline(benchmark::State& state) {
  const ScratchDeviceRoot root;
  NowPlayingWidgetStore::save(snapshotWithQueue(3));
  NowPlayingWidgetStore::saveArtworkData(artworkOfSize(100 * 1024));
  const melodrift::NowPlayingWidgetProvider provider;
  for (auto _ : state) {
    // The timeline arrives through this callback, and DoNotOptimize keeps the compiler from
    // dropping the work that made it.
    provider.getTimeline({}, [](platform::Timeline<melodrift::NowPlayingWidgetEntry> timeline) {
      benchmark::DoNotOptimize(timeline);
    });
  }
}
BENCHMARK(BM_GetTimeline)->Unit(benchmark::kMicrosecond);

// P1: a timeline of the demo player's sample record and cover, read against
// the floor for the same bytes below.
void BM_GetTimelineOfSample(benchmark::State& state) {
  const ScratchDeviceRoot root;
  // Supplies both things that get published, the snapshot and the cover bytes; the entry's own
  // date is not used.
  const auto sample = benchsample::sampleEntry();
  NowPlayingWidgetStore::save(sample.snapshot());
  NowPlayingWidgetStore::saveArtworkData(sample.artworkData());
  const melodrift::NowPlayingWidgetProvider provider;
  for (auto _ : state) {
    provider.getTimeline({}, [](platform::Timeline<melodrift::NowPlayingWidgetEntry> timeline) {
      benchmark::DoNotOptimize(timeline);
    });
  }
}
BENCHMARK(BM_GetTimelineOfSample)->Unit(benchmark::kMicrosecond);

// The floor of a timeline: the same row from a connection opened once, with a
// statement prepared once, and the same cover file read whole.
void BM_KeptOpenRawRead(benchmark::State& state) {
  const ScratchDeviceRoot root;
  const auto sample = benchsample::sampleEntry();
  NowPlayingWidgetStore::save(sample.snapshot());
  NowPlayingWidgetStore::saveArtworkData(sample.artworkData());
  // Rebuilds the path of the store's database by hand. If the store moves its file, this must
  // follow, or the open below fails.
  const std::string suite = platform::DeviceRoot::path() + "/Preferences/" +
                            NowPlayingWidgetStore::appGroup() + ".sqlite";
  const std::string cover = NowPlayingWidgetStore::artworkURL()->path();
  sqlite3* database = nullptr;
  sqlite3_stmt* statement = nullptr;
  // Read-only without the create flag, so a wrong path is an error and not a new empty database.
  // The statement is prepared only if the open succeeded.
  if (sqlite3_open_v2(suite.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(database, "SELECT value FROM entries WHERE key = ?1", -1, &statement,
                         nullptr) != SQLITE_OK) {
    // An error set before the loop makes it run no iterations, so the null statement is not
    // stepped.
    state.SkipWithError("cannot open the suite");
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so the key must stay alive
    // while it is bound.
    sqlite3_bind_text(statement, 1, NowPlayingWidgetStore::kSnapshotKey, -1, SQLITE_STATIC);
    if (sqlite3_step(statement) != SQLITE_ROW) state.SkipWithError("no row");
    // Copied out because the blob's pointer is valid only until the statement is stepped, reset or
    // finalized.
    std::vector<std::uint8_t> record(
        static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0)),
        static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0)) +
            sqlite3_column_bytes(statement, 0));
    // Ends this read and readies the statement for the next step, which is what lets one prepared
    // statement serve the whole loop.
    sqlite3_reset(statement);
    const int file = ::open(cover.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(file, &info);
    std::vector<std::uint8_t> artwork(static_cast<std::size_t>(info.st_size));
    // Overwritten each time, so the check after the loop sees the count of the last iteration.
    bytes = static_cast<std::size_t>(::read(file, artwork.data(), artwork.size()));
    ::close(file);
    benchmark::DoNotOptimize(record.data());
    benchmark::DoNotOptimize(artwork.data());
  }
  if (bytes != sample.artworkData()->size()) state.SkipWithError("the cover was not read whole");
  // The statement goes first, because sqlite3_close refuses a connection that still has one. Both
  // calls accept null, so they also suit a failed open.
  sqlite3_finalize(statement);
  sqlite3_close(database);
}
BENCHMARK(BM_KeptOpenRawRead)->Unit(benchmark::kMicrosecond);

}  // namespace
