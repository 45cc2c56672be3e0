// The gallery sheet's pixels written as PNG at the fastest setting (zlib
// level 1, the Up filter on every row) through libpng and through libspng,
// side by side, to choose the writer the host uses.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>
#include <spng.h>

#include "bench/SampleGallery.h"
#include "platform/foundation/Clock.h"
#include "platform/imaging/PngCodec.h"

namespace {

// Renders the sample gallery once, decodes that PNG back to raw pixels, and hands the same buffer
// to two encoders in turn. The buffer sits in a function-local static, so whichever benchmark runs
// first pays for the rendering, before its timed loop begins. Each benchmark reports its speed in
// input bytes and puts the size of its last output in the label, so speed and compression can be
// read together.
constexpr int kScale = 3;

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The sheet as the host paints it, read back to straight RGBA.
const Pixels& gallerySheet() {
  static const Pixels pixels = [] {
    const auto entry = benchsample::sampleEntry();
    const platform::ScopedFixedClock clock(entry.date());
    const platform::Data png =
        platform::renderGalleryPNG(benchsample::galleryContent(entry), kScale, entry.date());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
      throw std::runtime_error("unreadable");
    // Set before PNG_IMAGE_SIZE below, which derives the buffer size from the format: four bytes a
    // pixel for RGBA.
    image.format = PNG_FORMAT_RGBA;
    Pixels read{static_cast<int>(image.width), static_cast<int>(image.height),
                std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // A row stride of 0 means tightly packed rows, which is the layout both benchmarks count on.
    if (!png_image_finish_read(&image, nullptr, read.rgba.data(), 0, nullptr))
      throw std::runtime_error("unreadable");
    return read;
  }();
  return pixels;
}

void BM_WriteWithLibpng(benchmark::State& state) {
  const Pixels& sheet = gallerySheet();
  const std::size_t stride = static_cast<std::size_t>(sheet.width) * 4;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The writer asks for rows by index and gets pointers into the sheet. At a width of 1000
    // pixels, row 2 begins at byte 8000.
    const auto png = platform::imaging::encodePngRows(
        sheet.width, sheet.height, platform::imaging::PngRowFilter::up,
        [&](int y) { return sheet.rgba.data() + stride * static_cast<std::size_t>(y); });
    bytes = png.size();
    benchmark::DoNotOptimize(png);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.rgba.size()));
  state.SetLabel(std::to_string(sheet.width) + "x" + std::to_string(sheet.height) + ", " +
                 std::to_string(bytes / 1024) + " KiB PNG");
}
BENCHMARK(BM_WriteWithLibpng)->Unit(benchmark::kMillisecond);

void BM_WriteWithLibspng(benchmark::State& state) {
  const Pixels& sheet = gallerySheet();
  std::size_t bytes = 0;
  for (auto _ : state) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    // Without this option the encoder keeps no buffer of its own for spng_get_png_buffer to hand
    // over.
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(sheet.width);
    header.height = static_cast<std::uint32_t>(sheet.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(context, &header);
    if (spng_encode_image(context, sheet.rgba.data(), sheet.rgba.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) != 0) {
      state.SkipWithError("libspng failed");
    }
    int error = 0;
    void* png = spng_get_png_buffer(context, &bytes, &error);
    benchmark::DoNotOptimize(png);
    // The buffer now belongs to the caller, and freeing the context would not release it.
    std::free(png);
    spng_ctx_free(context);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.rgba.size()));
  state.SetLabel(std::to_string(bytes / 1024) + " KiB PNG");
}
BENCHMARK(BM_WriteWithLibspng)->Unit(benchmark::kMillisecond);

}  // namespace
