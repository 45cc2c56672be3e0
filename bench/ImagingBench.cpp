#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace

BENCHMARK(BM_DecodeJpeg3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg8000)->Unit(benchmark::kMillisecond);
