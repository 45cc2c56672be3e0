#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/imaging/UIImage.h"

namespace {

// A square JPEG with a diagonal gradient, quality 80, made once per size.
platform::Data gradientJpeg(int side) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(side);
  cinfo.image_height = static_cast<JDIMENSION>(side);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(side) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < side; ++x) {
      row[x * 3] = static_cast<JSAMPLE>(x * 255 / side);
      row[x * 3 + 1] = static_cast<JSAMPLE>(y * 255 / side);
      row[x * 3 + 2] = static_cast<JSAMPLE>((x + y) * 127 / side);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  platform::Data data(std::vector<std::uint8_t>(buffer, buffer + size));
  std::free(buffer);
  return data;
}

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
  static const platform::Data jpeg = gradientJpeg(3000);
  decodeWithinBudget(state, jpeg);
}

void BM_DecodeJpeg8000(benchmark::State& state) {
  static const platform::Data jpeg = gradientJpeg(8000);
  decodeWithinBudget(state, jpeg);
}

}  // namespace

BENCHMARK(BM_DecodeJpeg3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg8000)->Unit(benchmark::kMillisecond);
