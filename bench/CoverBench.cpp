// The gallery made from an entry, as `widget-host gallery` makes it (each
// family's view built by the extension, archived, read back, and the sheet
// drawn), with the sample cover and with a dense 50 MB one, side by side with
// one libjpeg-turbo decode of that file at 1/8 scale: the least any widget
// showing it must spend.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/SampleGallery.h"
#include "platform/foundation/Clock.h"
#include "tests/platform/imaging/ImageFixtures.h"

namespace {

constexpr int kScale = 3;

// 5000×5000 of noise at quality 100: about 50 MB
// of entropy-coded data, every byte of which a decoder must read.
const platform::Data& denseCover() {
  static const platform::Data cover = [] {
    std::mt19937 random(20);
    return imagefixtures::makeJpeg({.width = 5000, .height = 5000, .quality = 100},
                                   [&](int, std::uint8_t* row) {
                                     for (int x = 0; x < 5000 * 3; ++x)
                                       row[x] = static_cast<std::uint8_t>(random());
                                   });
  }();
  return cover;
}

const platform::Data& coverOf(const benchmark::State& state) {
  static const platform::Data sample = benchsample::sourceFile("apps/demo-player/sample/cover.jpg");
  return state.range(0) == 0 ? sample : denseCover();
}

void BM_GalleryFromEntry(benchmark::State& state) {
  const auto sample = benchsample::sampleEntry();
  const platform::Data& cover = coverOf(state);
  const platform::ScopedFixedClock clock(sample.date());
  for (auto _ : state) {
    // A new entry each time, as each timeline brings: nothing decoded is kept.
    const melodrift::NowPlayingWidgetEntry entry(sample.date(), sample.snapshot(), cover);
    const platform::GalleryContent content = benchsample::galleryContent(entry);
    const auto png = platform::renderGalleryPNG(content, kScale, entry.date());
    benchmark::DoNotOptimize(png);
  }
  state.SetLabel((state.range(0) == 0 ? "sample cover, " : "dense cover, ") +
                 std::to_string(cover.size() / 1024) + " KiB");
}
BENCHMARK(BM_GalleryFromEntry)->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The plain reference: libjpeg-turbo's own memory source, 1/8 scale, rows discarded.
void BM_DenseCoverEighthDecode(benchmark::State& state) {
  const platform::Data& cover = denseCover();
  for (auto _ : state) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, cover.data(), cover.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo.output_width) *
                             cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(row);
  }
  state.SetLabel(std::to_string(cover.size() / 1024) + " KiB");
}
BENCHMARK(BM_DenseCoverEighthDecode)->Unit(benchmark::kMillisecond);

}  // namespace
