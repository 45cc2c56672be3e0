// What the extension spends on one view request: building a family's tree from
// the sample entry (which decodes the cover), archiving it for the host, and
// what the host spends reading the archive back.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/SampleEntry.h"
#include "platform/foundation/Clock.h"
#include "platform/toolkit/ViewArchive.h"

namespace {

using benchsample::kFamilies;

platform::WidgetFamily familyOf(const benchmark::State& state) {
  return kFamilies.at(static_cast<std::size_t>(state.range(0)));
}

void BM_BuildTree(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = familyOf(state);
  for (auto _ : state) benchmark::DoNotOptimize(benchsample::familyTree(entry, family));
  state.SetLabel(std::string(platform::toString(family)));
}

void BM_ArchiveTree(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = familyOf(state);
  const auto tree = benchsample::familyTree(entry, family);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = platform::encodeViewArchive(tree).dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetLabel(std::string(platform::toString(family)) + ", " + std::to_string(bytes) + " bytes");
}

void BM_DecodeArchive(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = familyOf(state);
  const std::string text =
      platform::encodeViewArchive(benchsample::familyTree(entry, family)).dump();
  for (auto _ : state) {
    auto decoded = platform::decodeViewArchiveText(text);
    if (!decoded.view) {
      state.SkipWithError(("the archive did not decode: " + decoded.error).c_str());
      break;
    }
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(std::string(platform::toString(family)));
}

// Arguments are indexes into kFamilies: small, medium, large, circular, rectangular, inline.
void families(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("family")
      ->DenseRange(0, static_cast<int>(kFamilies.size()) - 1)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_BuildTree)->Apply(families);
BENCHMARK(BM_ArchiveTree)->Apply(families);
BENCHMARK(BM_DecodeArchive)->Apply(families);

namespace {

// The large view, which shows three of the queued tracks, over queues of any length.
void BM_BuildLargeWithQueue(benchmark::State& state) {
  const auto entry = benchsample::sampleEntryWith(static_cast<std::size_t>(state.range(0)));
  const platform::ScopedFixedClock clock(entry.date());
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::encodeViewArchive(
        benchsample::familyTree(entry, platform::WidgetFamily::systemLarge)));
  }
}

}  // namespace

BENCHMARK(BM_BuildLargeWithQueue)
    ->ArgName("tracks")
    ->Arg(0)
    ->Arg(3)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);
