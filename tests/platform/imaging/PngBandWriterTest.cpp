#include "platform/imaging/PngBandWriter.h"

#include <gtest/gtest.h>

#include <png.h>

#include <vector>

namespace {

// Pixels that change along each row and from row to row, so a band that
// filtered against the wrong row above shows.
std::uint8_t channel(int x, int y, int c) {
  return static_cast<std::uint8_t>(x * 7 + y * 13 + c * 61 + (x ^ y));
}

std::vector<std::uint8_t> decodeWithLibpng(const platform::Data& png, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> bytes(png.size());
  png.copyBytes(0, bytes.data(), bytes.size());
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height) return {};
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  return rgba;
}

TEST(PngBandWriterTest, EveryPixelReadsBackWhateverTheNumberOfBands) {
  // One pixel, one band of a few rows, and pictures large enough to be cut
  // into bands of unequal heights.
  for (const auto& [width, height] : {std::pair{1, 1}, {3, 5}, {1031, 1537}, {2790, 2021}}) {
    const platform::Data png =
        platform::imaging::encodePngInBands(width, height, [&](int y, std::uint8_t* rgba) {
          for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) rgba[x * 4 + c] = channel(x, y, c);
          }
        });
    const std::vector<std::uint8_t> decoded = decodeWithLibpng(png, width, height);
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(width) * height * 4)
        << width << "x" << height;
    std::size_t wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c)
          wrong += decoded[(static_cast<std::size_t>(y) * width + x) * 4 + c] != channel(x, y, c);
      }
    }
    EXPECT_EQ(wrong, 0u) << width << "x" << height;
  }
}

}  // namespace
