/*
 * Checks how UIImage::fromData behaves at its limits: large pictures shrink so that the longer
 * side is 1024, while pictures over the size, scan or time limits give no image. It also pins down
 * what is kept of damaged or truncated data. The tests encode their input in memory through the
 * fixture helpers, mostly with horizontalRamp as the row filler, and hand the bytes to fromData,
 * with or without an explicit budget. They share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "platform/imaging/UIImage.h"
#include "tests/platform/imaging/ImageFixtures.h"

namespace {

using platform::Data;
using platform::DecodeBudget;
using platform::UIImage;
using namespace imagefixtures;

// Gray rising left to right from 0 to 255, in `components` equal channels.
RowFill horizontalRamp(int width, int components) {
  // Captures by value, because the filler is called after this function has returned.
  return [=](int, std::uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // Integer division: with width 256 each column equals its own index, and with 8000 column
        // 4000 gives 4000 · 255 / 7999 = 127. A width of 1 would divide by zero.
        row[x * components + c] = static_cast<std::uint8_t>(x * 255 / (width - 1));
      }
    }
  };
}

TEST(ImageLimitsTest, HugeImagesShrinkToTheBudgetKeepingAspectAndContent) {
  struct Row {
    std::string name;
    Data bytes;
    int expectedWidth;
    int expectedHeight;
  };
  // The longer side becomes 1024 and the other follows, rounded to nearest: 3000×2000 gives 2000 ·
  // 1024 / 3000 = 682.67, so 683.
  const Row rows[] = {
      {"jpeg 8000x8000",
       makeJpeg({.width = 8000, .height = 8000, .quality = 10}, horizontalRamp(8000, 3)), 1024,
       1024},
      {"jpeg 6000x1500",
       makeJpeg({.width = 6000, .height = 1500, .quality = 10}, horizontalRamp(6000, 3)), 1024,
       256},
      {"progressive jpeg 3000x2000",
       makeJpeg({.width = 3000, .height = 2000, .quality = 10, .progressive = true},
                horizontalRamp(3000, 3)),
       1024, 683},
      {"png 8000x8000",
       makePng({.width = 8000, .height = 8000, .colorType = PNG_COLOR_TYPE_GRAY},
               horizontalRamp(8000, 1)),
       1024, 1024},
      {"png 1500x6000",
       makePng({.width = 1500, .height = 6000, .colorType = PNG_COLOR_TYPE_GRAY},
               horizontalRamp(1500, 1)),
       256, 1024},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto image = UIImage::fromData(row.bytes, kUnhurried);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), row.expectedWidth);
    EXPECT_EQ(image->height(), row.expectedHeight);
    // The ramp survives: dark at the left edge, mid-gray in the middle, light at the right.
    const int middleRow = image->height() / 2;
    // Each spot reads a different channel, so red, green and blue are all covered. The margin of 8
    // leaves room for JPEG quality 10 and for averaging several columns into one.
    EXPECT_NEAR(image->pixel(0, middleRow)[0], 0, 8);
    EXPECT_NEAR(image->pixel(image->width() / 2, middleRow)[1], 128, 8);
    EXPECT_NEAR(image->pixel(image->width() - 1, middleRow)[2], 255, 8);
    EXPECT_EQ(image->pixel(image->width() / 2, middleRow)[3], 255);
  }
}

TEST(ImageLimitsTest, AProgressiveJpegTooLargeForTheDecoderBudgetGivesNothing) {
  // Progressive decoding holds every coefficient of the image; at 5000×5000
  // that is far beyond the decoder's budget, so the cover is refused.
  const Data bytes = makeJpeg({.width = 5000, .height = 5000, .quality = 5, .progressive = true},
                              horizontalRamp(5000, 3));
  // These 25 million pixels are fewer than the 64 million of the baseline 8000×8000 JPEG that
  // decodes above, so the refusal comes from progressive storage and not from the picture's size.
  EXPECT_FALSE(UIImage::fromData(bytes, kUnhurried).has_value());
}

TEST(ImageLimitsTest, AScanBombGivesNothingWithinASecond) {
  // Ten thousand copies of one scan: over six seconds of decoding without a limit.
  const Data bomb = scanBombJpeg(1024, 10'000);
  // The clock starts after the bomb is built, so only decoding is timed.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(UIImage::fromData(bomb), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  // At 64 pixels a scan costs little, so these two lines test the number of scans rather than the
  // time: ten repeats pass, kMaxProgressiveScans repeats do not.
  EXPECT_TRUE(UIImage::fromData(scanBombJpeg(64, 10)).has_value()) << "a few repeats are read";
  EXPECT_EQ(UIImage::fromData(scanBombJpeg(64, DecodeBudget::kMaxProgressiveScans)), std::nullopt);
}

TEST(ImageLimitsTest, EveryDecodeGivesNothingOnceItsTimeIsSpent) {
  const struct {
    const char* name;
    Data bytes;
  } rows[] = {
      {"baseline jpeg", makeJpeg({.width = 256, .height = 256}, horizontalRamp(256, 3))},
      {"progressive jpeg",
       makeJpeg({.width = 256, .height = 256, .progressive = true}, horizontalRamp(256, 3))},
      {"png", makePng({.width = 256, .height = 256}, horizontalRamp(256, 4))},
      {"interlaced png",
       makePng({.width = 256, .height = 256, .interlaced = true}, horizontalRamp(256, 4))},
  };
  // A clock that moves 10 ms each time it is read.
  const auto ticking = [] {
    // The lambda is not mutable, so the count sits behind a pointer where it can still change, and
    // copies of one clock share it. Each call of ticking() starts a new count.
    return [ticks = std::make_shared<int>(0)] {
      // Successive reads give 10, 20, 30 ms and so on. A 50 ms budget is therefore used up after a
      // handful of reads, however fast the machine is.
      return DecodeBudget::Instant{} + std::chrono::milliseconds(10) * ++*ticks;
    };
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(
        UIImage::fromData(row.bytes, {.time = std::chrono::milliseconds(50), .now = ticking()}),
        std::nullopt);
    // The same bytes and the same kind of clock with ample time: this shows that the refusal above
    // was due to the time and not to the picture.
    EXPECT_TRUE(UIImage::fromData(row.bytes, {.time = std::chrono::hours(1), .now = ticking()}));
  }
}

TEST(ImageLimitsTest, HeadersClaimingAbsurdSizesAreRefused) {
  const Data small = makeJpeg({.width = 16, .height = 16}, horizontalRamp(16, 3));
  struct Row {
    const char* name;
    Data bytes;
  };
  // The rows separate the limits. 20000×1 is a mere 20,000 pixels, so the side alone can refuse
  // it, while 10000×10000 has shorter sides but 100 million pixels. The 8×8 PNG has a harmless
  // size and fails for want of image data.
  const Row rows[] = {
      {"png 65535x65535", pngClaiming(65535, 65535)},
      {"png 16000x16000, over the pixel count", pngClaiming(16000, 16000)},
      {"png 20000x1, over the side", pngClaiming(20000, 1)},
      {"png 0x10", pngClaiming(0, 10)},
      {"png 8x8 without image data", pngClaiming(8, 8)},
      {"jpeg 65535x65535", jpegClaiming(small, 65535, 65535)},
      {"jpeg 10000x10000, over the pixel count", jpegClaiming(small, 10000, 10000)},
      {"jpeg 20000x8, over the side", jpegClaiming(small, 20000, 8)},
      {"jpeg 0x16", jpegClaiming(small, 0, 16)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UIImage::fromData(row.bytes), std::nullopt);
  }
}

TEST(ImageLimitsTest, JpegWhoseDataRunsShortOfItsHeaderKeepsWhatWasRead) {
  const Data small = makeJpeg({.width = 16, .height = 16}, horizontalRamp(16, 3));
  // The header's size is within the limits although the data covers 16×16, so the result takes its
  // shape from the header: 1500 · 1024 / 2000 = 768.
  const auto image = UIImage::fromData(jpegClaiming(small, 2000, 1500));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width(), 1024);
  EXPECT_EQ(image->height(), 768);
}

TEST(ImageLimitsTest, EveryPrefixOfAnImageGivesNothingOrTheWholeSize) {
  // Compression level 0 stores the PNG rows as they are, 40 · 30 · 3 = 3,600 bytes of samples, so
  // many cuts fall inside pixel data and leave readable rows before them.
  const Data sources[] = {
      makeJpeg({.width = 40, .height = 30}, horizontalRamp(40, 3)),
      makeJpeg({.width = 40, .height = 30, .progressive = true}, horizontalRamp(40, 3)),
      makePng({.width = 40, .height = 30, .colorType = PNG_COLOR_TYPE_RGB, .compressionLevel = 0},
              horizontalRamp(40, 3)),
      makePng({.width = 40,
               .height = 30,
               .colorType = PNG_COLOR_TYPE_RGB,
               .interlaced = true,
               .compressionLevel = 0},
              horizontalRamp(40, 3)),
  };
  for (std::size_t s = 0; s < std::size(sources); ++s) {
    SCOPED_TRACE("source " + std::to_string(s));
    int decoded = 0;
    // Runs from the empty prefix up to and including the complete file.
    for (std::size_t length = 0; length <= sources[s].size(); ++length) {
      const auto image = UIImage::fromData(prefix(sources[s], length));
      if (!image) continue;
      // The complete file accounts for one, so a count above 1 proves that some shorter prefix
      // decoded too.
      ++decoded;
      EXPECT_EQ(image->width(), 40) << length;
      EXPECT_EQ(image->height(), 30) << length;
    }
    // Cut inside the pixel data, the part read is kept.
    EXPECT_GT(decoded, 1);
    // In a PNG, 20 bytes hold the signature (8), the IHDR length and type (8) and the width (4),
    // but not the height.
    EXPECT_TRUE(UIImage::fromData(prefix(sources[s], 20)) == std::nullopt);
    EXPECT_TRUE(UIImage::fromData(sources[s]).has_value());
  }
}

TEST(ImageLimitsTest, TruncatedPngKeepsTheRowsReadAndLeavesTheRestTransparent) {
  const Data png =
      makePng({.width = 64, .height = 64, .colorType = PNG_COLOR_TYPE_RGB, .compressionLevel = 0},
              horizontalRamp(64, 3));
  // An uncompressed row takes 1 + 64 · 3 = 193 bytes, so half the file ends near row 32: row 0 is
  // there, row 63 is not.
  const auto image = UIImage::fromData(prefix(png, png.size() / 2));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->pixel(63, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(image->pixel(63, 63), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(ImageLimitsTest, PngWithABadCrcInImageDataIsRefused) {
  const Data png = makePng({.width = 8, .height = 8}, horizontalRamp(8, 4));
  std::vector<std::uint8_t> bytes = png.bytes();
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t idat = text.find("IDAT");
  // Must stop here when nothing is found: npos + 6 wraps round to 5, and the flipped bit would
  // damage the signature instead.
  ASSERT_NE(idat, std::string::npos);
  // idat is the offset of the chunk type's four letters, so + 4 is the first byte of the body and
  // + 6 the third, just past the two-byte zlib header.
  bytes[idat + 6] ^= 0x01;  // inside the chunk body, so only its CRC notices
  EXPECT_EQ(UIImage::fromData(Data(bytes)), std::nullopt);
}

TEST(ImageLimitsTest, RandomBytesAndOtherFormatsGiveNothing) {
  const Data named[] = {
      Data(),
      Data::fromString("hello"),
      Data::fromString(R"({"title":"Song","artist":"Band"})"),
      Data::fromString("GIF89a\x01\x00\x01\x00\x00\x00\x00;"),
      Data::fromString("BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"),
      Data::fromString("\xFF\xD8"),
      Data::fromString("\x89PNG\r\n\x1A\n"),
  };
  for (const Data& data : named) {
    EXPECT_EQ(UIImage::fromData(data), std::nullopt) << data;
  }

  // A fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 random(20240611);
  // Real opening bytes carry the random data past the format check and into the decoders; without
  // them nearly every round would end at the first bytes.
  const std::vector<std::vector<std::uint8_t>> starts = {
      {}, {0xFF, 0xD8}, {0xFF, 0xD8, 0xFF, 0xE0}, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}};
  for (const auto& start : starts) {
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint8_t> bytes = start;
      const int length = static_cast<int>(random() % 2048);
      for (int i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
      EXPECT_EQ(UIImage::fromData(Data(bytes)), std::nullopt)
          << "start of " << start.size() << " bytes, round " << round;
    }
  }
}

}  // namespace
