#include "platform/imaging/PngFrameWriter.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::imaging::PngFrame;
using platform::imaging::PngFrameWriter;

// Pixels that change along each row and from row to row, so a band that
// filtered against the wrong row above shows.
std::uint8_t channel(int x, int y, int c, int seed = 0) {
  return static_cast<std::uint8_t>(x * 7 + y * 13 + c * 61 + (x ^ y) + seed * 29);
}

// A picture kept as straight RGBA rows, as PngFrame describes it.
struct Picture {
  int width;
  int height;
  std::vector<std::uint8_t> rgba;

  Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4) {
    paintRows(0, h, 0);
  }
  void paintRows(int from, int to, int seed) {
    for (int y = from; y < to; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c)
          rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c] = channel(x, y, c, seed);
      }
    }
  }
  PngFrame frame() const {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    return PngFrame{
        width, height, rgba.data(), rowBytes, rowBytes, [this, rowBytes](int y, std::uint8_t* out) {
          std::memcpy(out, rgba.data() + rowBytes * y, rowBytes);
        }};
  }
};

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

// How many channels of the decoded picture differ from what was written.
std::size_t wrongChannels(const platform::Data& png, const Picture& picture) {
  const std::vector<std::uint8_t> decoded = decodeWithLibpng(png, picture.width, picture.height);
  if (decoded.size() != picture.rgba.size()) return picture.rgba.size();
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) wrong += decoded[i] != picture.rgba[i];
  return wrong;
}

TEST(PngFrameWriterTest, EveryPixelReadsBackWhateverTheNumberOfBands) {
  // One pixel, one band of a few rows, and pictures large enough to be cut
  // into many bands and deflated on several threads, by a picture slot's
  // writer and written once.
  for (const auto& [width, height] : {std::pair{1, 1}, {3, 5}, {1031, 1537}, {2790, 2021}}) {
    const Picture picture(width, height);
    PngFrameWriter writer;
    EXPECT_EQ(wrongChannels(writer.write(picture.frame()), picture), 0u) << width << "x" << height;
    EXPECT_EQ(wrongChannels(PngFrameWriter::writeOnce(picture.frame()), picture), 0u)
        << width << "x" << height << ", written once";
  }
}

TEST(PngFrameWriterTest, LaterPicturesReadBackAsTheyAreWhateverRowsChanged) {
  constexpr int kWidth = 200;
  PngFrameWriter writer;
  (void)writer.write(Picture(kWidth, 1).frame());
  const int band = writer.lastWork().rowsPerBand;
  ASSERT_GT(band, 2);
  // Three bands and a shorter last one.
  Picture picture(kWidth, 3 * band + band / 2);
  const int height = picture.height;
  ASSERT_EQ(wrongChannels(writer.write(picture.frame()), picture), 0u);
  const int bands = writer.lastWork().bands;
  ASSERT_EQ(bands, 4);
  struct Change {
    std::string what;
    int from;
    int to;
    int mostBandsDeflated;
  };
  const Change changes[] = {
      {"nothing", 0, 0, 0},
      {"the first row", 0, 1, 1},
      {"the last row", height - 1, height, 1},
      {"the row above a band, which its first row is filtered against", band - 1, band, 2},
      {"a band's first row", band, band + 1, 1},
      {"a strip across two bands", 2 * band - 2, 2 * band + 2, 2},
      {"every row", 0, height, bands},
      {"every row again", 0, height, bands},
  };
  int seed = 1;
  for (const Change& change : changes) {
    picture.paintRows(change.from, change.to, seed++);
    const platform::Data png = writer.write(picture.frame());
    EXPECT_EQ(wrongChannels(png, picture), 0u) << change.what;
    EXPECT_LE(writer.lastWork().deflatedBands, change.mostBandsDeflated) << change.what;
  }
}

TEST(PngFrameWriterTest, APictureOfAnotherSizeIsWrittenWhole) {
  PngFrameWriter writer;
  const Picture wide(300, 40);
  ASSERT_EQ(wrongChannels(writer.write(wide.frame()), wide), 0u);
  // The same bytes read as other rows: nothing of the last picture may be kept.
  Picture narrow(150, 80);
  narrow.rgba = wide.rgba;
  EXPECT_EQ(wrongChannels(writer.write(narrow.frame()), narrow), 0u);
  EXPECT_EQ(writer.lastWork().deflatedBands, writer.lastWork().bands);
}

// Rows kept further apart than their bytes, as a surface may keep them: what
// lies between them is neither written nor taken for a change.
TEST(PngFrameWriterTest, RowsApartByMoreThanTheirBytesAreReadWhereTheyAre) {
  constexpr int kWidth = 200;
  constexpr std::size_t kRowBytes = kWidth * 4;
  constexpr std::size_t kStride = kRowBytes + 20;
  PngFrameWriter writer;
  (void)writer.write(Picture(kWidth, 1).frame());
  Picture picture(kWidth, 3 * writer.lastWork().rowsPerBand);
  std::vector<std::uint8_t> surface(kStride * picture.height, 0xEE);
  const auto copyIn = [&] {
    for (int y = 0; y < picture.height; ++y)
      std::memcpy(&surface[kStride * y], &picture.rgba[kRowBytes * y], kRowBytes);
  };
  PngFrame frame{
      kWidth, picture.height, surface.data(), kStride, kRowBytes, [&](int y, std::uint8_t* out) {
        std::memcpy(out, &surface[kStride * y], kRowBytes);
      }};
  copyIn();
  EXPECT_EQ(wrongChannels(writer.write(frame), picture), 0u);

  for (int y = 0; y < picture.height; ++y) surface[kStride * y + kRowBytes + 3] ^= 0x5A;
  EXPECT_EQ(wrongChannels(writer.write(frame), picture), 0u);
  EXPECT_EQ(writer.lastWork().deflatedBands, 0) << "only what lies between the rows changed";

  picture.paintRows(picture.height - 1, picture.height, 1);
  copyIn();
  EXPECT_EQ(wrongChannels(writer.write(frame), picture), 0u);
  EXPECT_EQ(writer.lastWork().deflatedBands, 1);
}

// A picture whose rows cannot all be read fails, and leaves the writer's last
// picture as it was: the picture before it comes back as itself, byte for byte
// as a fresh writer writes it, though a band of the failed one was deflated.
TEST(PngFrameWriterTest, APictureThatFailsLeavesNothingOfItBehind) {
  constexpr int kWidth = 200;
  PngFrameWriter writer;
  (void)writer.write(Picture(kWidth, 1).frame());
  const int band = writer.lastWork().rowsPerBand;
  const Picture before(kWidth, 4 * band);
  ASSERT_EQ(wrongChannels(writer.write(before.frame()), before), 0u);

  Picture failing = before;
  failing.paintRows(band, band + 1, 1);
  failing.paintRows(3 * band, 3 * band + 1, 1);
  PngFrame frame = failing.frame();
  const auto fillRow = frame.fillRow;
  frame.fillRow = [&](int y, std::uint8_t* rgba) {
    if (y == 3 * band) throw std::runtime_error("the row is gone");
    fillRow(y, rgba);
  };
  EXPECT_THROW((void)writer.write(frame), std::runtime_error);

  const platform::Data again = writer.write(before.frame());
  EXPECT_EQ(wrongChannels(again, before), 0u);
  PngFrameWriter fresh;
  EXPECT_EQ(again, fresh.write(before.frame()));
}

}  // namespace
