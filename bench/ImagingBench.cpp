#include <benchmark/benchmark.h>

#include <string>

#include "bench/SampleEntry.h"
#include "platform/imaging/UIImage.h"
#include "tests/platform/imaging/ImageFixtures.h"

namespace {

// Decodes one JPEG per iteration within the pixel budget.
void decodeWithinBudget(benchmark::State& state, const platform::Data& jpeg) {
  for (auto _ : state) {
    auto image = platform::UIImage::fromData(jpeg);
    benchmark::DoNotOptimize(image);
    if (!image) state.SkipWithError("did not decode");
  }
  state.SetLabel(std::to_string(jpeg.size() / 1024) + " KiB");
}

// Made on first use, so filtering one benchmark out skips its encoding too.
void BM_DecodeJpeg3000(benchmark::State& state) {
  static const platform::Data jpeg = imagefixtures::gradientJpeg(3000);
  decodeWithinBudget(state, jpeg);
}

void BM_DecodeJpeg8000(benchmark::State& state) {
  static const platform::Data jpeg = imagefixtures::gradientJpeg(8000);
  decodeWithinBudget(state, jpeg);
}

// Covers of 30 KB (the sample), 1 MB (8000×8000), and 20 MB and 50 MB (the
// same 8000×8000 picture grown with comment segments), decoded for the
// small widget at @3x.
void BM_DecodeCover(benchmark::State& state) {
  static const platform::Data large = imagefixtures::gradientJpeg(8000);
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const platform::Data cover = bytes <= 64 * 1024
                                   ? benchsample::sourceFile("apps/demo-player/sample/cover.jpg")
                               : bytes <= large.size() ? large
                                                       : imagefixtures::paddedJpeg(large, bytes);
  for (auto _ : state) {
    auto image = platform::UIImage::fromData(cover, 474, 474);
    benchmark::DoNotOptimize(image);
    if (!image) state.SkipWithError("did not decode");
  }
  state.SetLabel(std::to_string(cover.size() / 1024) + " KiB");
}

}  // namespace

BENCHMARK(BM_DecodeCover)
    ->ArgName("bytes")
    ->Arg(30'000)
    ->Arg(1'000'000)
    ->Arg(20'000'000)
    ->Arg(50'000'000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DecodeJpeg3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg8000)->Unit(benchmark::kMillisecond);
