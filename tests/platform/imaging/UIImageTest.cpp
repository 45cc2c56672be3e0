/*
 * Builds PNG and JPEG bytes in memory, decodes them with UIImage::fromData and compares the pixels
 * or the size that come back with what went in. PNG loses nothing, so the tests that keep a PNG at
 * its own size demand equal pixels, while the JPEG and shrinking tests allow a small difference or
 * compare with an average worked out by hand. The pictures are written by callbacks that fill one
 * row at a time from its row number, and the random ones use fixed seeds, so a failure repeats.
 */
#include "platform/imaging/UIImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "tests/platform/imaging/ImageFixtures.h"

namespace {

using platform::Data;
using platform::UIImage;
using namespace imagefixtures;

// Walks the bytes of a and reads b at the same index, so callers must first make sure that both
// images have the same size. The subtraction is done in int, so 3 against 5 counts as 2 and does
// not wrap.
int maxChannelDifference(const UIImage& a, const UIImage& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba().size(); ++i) {
    worst = std::max(worst, std::abs(int{a.rgba()[i]} - int{b.rgba()[i]}));
  }
  return worst;
}

TEST(UIImageTest, ConstructorChecksTheByteCount) {
  // A 2 by 2 picture needs 2 · 2 · 4 = 16 bytes, so 15 is one short.
  EXPECT_THROW(UIImage(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
  // No bytes is the right count for a width of 0, so it is the empty side itself that has to be
  // refused.
  EXPECT_THROW(UIImage(0, 2, {}), std::invalid_argument);
  // Two negative sides multiply to a positive count: -1 · -1 · 4 = 4, which matches the four bytes
  // given. Only a check of each side's sign refuses this one.
  EXPECT_THROW(UIImage(-1, -1, std::vector<std::uint8_t>(4)), std::invalid_argument);
  const UIImage image(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(image.width(), 2);
  EXPECT_EQ(image.height(), 1);
  // The second pixel starts at byte 4, so it holds 5 to 8.
  EXPECT_EQ(image.pixel(1, 0), (std::array<std::uint8_t, 4>{5, 6, 7, 8}));
}

TEST(UIImageTest, EncodePNGRoundTripKeepsEveryPixelIncludingTransparentColour) {
  // The seed is fixed and the standard lays down what mt19937 yields, so each run tests the same
  // bytes.
  std::mt19937 random(7);
  std::vector<std::uint8_t> rgba(37 * 23 * 4);
  for (auto& byte : rgba) byte = static_cast<std::uint8_t>(random());
  // Fully transparent pixels keep their colour: alpha is straight.
  rgba[3] = 0;
  const UIImage image(37, 23, rgba);

  const Data png = image.encodePNG();
  const auto decoded = UIImage::fromData(png);

  ASSERT_TRUE(decoded.has_value());
  // Compares whole images, so the colour under the pixel of alpha 0 has to survive as well.
  EXPECT_EQ(*decoded, image);
}

TEST(UIImageTest, InterlacedPngPutsEveryPixelInItsPlace) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> rgba(37 * 23 * 4);
  for (auto& byte : rgba) byte = static_cast<std::uint8_t>(random());
  // Adam7 spreads the pixels over seven passes laid out in 8 by 8 blocks. Neither 37 nor 23 is a
  // multiple of 8, so the blocks at the right and bottom edges are cut short, where misplaced
  // pixels are likeliest.
  const Data png = makePng(
      {.width = 37, .height = 23, .interlaced = true},
      [&](int y, std::uint8_t* row) { std::copy_n(rgba.begin() + y * 37 * 4, 37 * 4, row); });
  // Trailing bytes after the end chunk are ignored, as other readers do.
  std::vector<std::uint8_t> bytes = png.bytes();
  bytes.insert(bytes.end(), {'j', 'u', 'n', 'k'});

  const auto decoded = UIImage::fromData(Data(bytes));

  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, UIImage(37, 23, rgba));
}

TEST(UIImageTest, PngColourTypesAndInterlacingAllBecomeRgba) {
  struct Row {
    const char* name;
    int colorType;
    bool interlaced;
    std::array<std::uint8_t, 4> expected;
  };
  const Row rows[] = {
      {"gray", PNG_COLOR_TYPE_GRAY, false, {90, 90, 90, 255}},
      {"gray+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, false, {90, 90, 90, 20}},
      {"rgb", PNG_COLOR_TYPE_RGB, false, {90, 20, 200, 255}},
      {"rgba interlaced", PNG_COLOR_TYPE_RGBA, true, {90, 20, 200, 7}},
  };
  const std::uint8_t source[4] = {90, 20, 200, 7};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The number of bytes for each pixel depends on the colour type, and the callback below steps
    // through the row by it.
    const int components = componentsOf(row.colorType);
    const Data png = makePng(
        {.width = 13, .height = 9, .colorType = row.colorType, .interlaced = row.interlaced},
        [&](int, std::uint8_t* pixels) {
          // Paints every pixel alike. Gray takes only the 90, which decoding repeats in red, green
          // and blue; types without alpha must come back with 255.
          for (int x = 0; x < 13; ++x) {
            for (int c = 0; c < components; ++c) {
              // Gray+alpha takes the gray from the first
              // byte and the alpha from the second.
              pixels[x * components + c] = components == 2 ? source[c == 0 ? 0 : 1] : source[c];
            }
          }
        });
    const auto image = UIImage::fromData(png);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), 13);
    EXPECT_EQ(image->height(), 9);
    // As all pixels are alike, this checks the colour conversion and not the position; the
    // interlaced test above covers that.
    EXPECT_EQ(image->pixel(12, 8), row.expected);
  }
}

TEST(UIImageTest, JpegColourSpacesBecomeRgb) {
  struct Row {
    const char* name;
    J_COLOR_SPACE space;
    std::vector<std::uint8_t> sample;
    std::array<std::uint8_t, 4> expected;
  };
  const Row rows[] = {
      {"gray", JCS_GRAYSCALE, {128}, {128, 128, 128, 255}},
      {"rgb", JCS_RGB, {200, 40, 40}, {200, 40, 40, 255}},
      // libjpeg marks CMYK as Adobe's, whose samples are inverted (0 = full
      // ink): full cyan and nothing else is (0, 255, 255).
      {"cmyk", JCS_CMYK, {0, 255, 255, 255}, {0, 255, 255, 255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int components = componentsOf(row.space);
    const Data jpeg = makeJpeg({.width = 16, .height = 16, .colorSpace = row.space, .quality = 95},
                               [&](int, std::uint8_t* pixels) {
                                 // The sample repeats along the row: with three components, bytes
                                 // 0, 3, 6 and so on take its first value.
                                 for (int i = 0; i < 16 * components; ++i) {
                                   pixels[i] = row.sample[static_cast<std::size_t>(i % components)];
                                 }
                               });
    const auto image = UIImage::fromData(jpeg);
    ASSERT_TRUE(image.has_value());
    const auto pixel = image->pixel(8, 8);
    // JPEG is lossy and converts between colour spaces with rounding, so each channel may be off
    // by up to 4 even in a flat picture.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], row.expected[c], 4) << "channel " << c;
  }
}

TEST(UIImageTest, DownscalingAveragesAreasAndWeighsColourByAlpha) {
  // 2048×1024 in 2×2 blocks: each block is one opaque blue pixel, one
  // transparent red one and two half-transparent green ones.
  std::vector<std::uint8_t> rgba(2048 * 1024 * 4);
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 2048; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 2048 + x) * 4];
      // Numbers the pixels of a block 0 and 1 in its upper row, 2 and 3 in its lower one; an odd y
      // with an even x gives 2, a green one.
      const int corner = (y % 2) * 2 + x % 2;
      const std::uint8_t pixels[4][4] = {
          {0, 0, 255, 255}, {255, 0, 0, 0}, {0, 255, 0, 128}, {0, 255, 0, 128}};
      std::copy(pixels[corner], pixels[corner] + 4, p);
    }
  }
  const auto image = UIImage::fromData(UIImage(2048, 1024, rgba).encodePNG());

  ASSERT_TRUE(image.has_value());
  // No drawn size is passed, yet the image comes back at half its size, so one output pixel covers
  // exactly one 2 by 2 block.
  EXPECT_EQ(image->width(), 1024);
  EXPECT_EQ(image->height(), 512);
  // Alpha (255 + 0 + 128 + 128) / 4 = 127.75. Colour weighs by alpha, so no
  // red: green 255 · 256 / 511 = 127.75, blue 255 · 255 / 511 = 127.25.
  const std::array<std::uint8_t, 4> expected = {0, 128, 127, 128};
  // Two opposite corners and a pixel near the middle: every block is the same, so a sum that
  // drifts or an edge handled differently shows here.
  for (const auto& [x, y] : {std::pair{0, 0}, {511, 255}, {1023, 511}}) {
    EXPECT_EQ(image->pixel(x, y), expected) << x << "," << y;
  }
}

TEST(UIImageTest, InterlacedAndSequentialPngShrinkToTheSameImage) {
  const auto gradient = [](int y, std::uint8_t* pixels) {
    for (int x = 0; x < 3001; ++x) {
      pixels[x * 4] = static_cast<std::uint8_t>(x);
      pixels[x * 4 + 1] = static_cast<std::uint8_t>(y);
      pixels[x * 4 + 2] = static_cast<std::uint8_t>((x ^ y) * 7);
      pixels[x * 4 + 3] = static_cast<std::uint8_t>(x + y);
    }
  };
  // 3001 and 1999 do not divide evenly into the smaller size, so output pixels cover parts of
  // source pixels, unlike in the test before.
  const PngSpec shape{.width = 3001, .height = 1999};
  PngSpec interlaced = shape;
  interlaced.interlaced = true;

  const auto plain = UIImage::fromData(makePng(shape, gradient), kUnhurried);
  const auto adam7 = UIImage::fromData(makePng(interlaced, gradient), kUnhurried);

  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(adam7.has_value());
  EXPECT_EQ(plain->width(), 1024);
  // The height follows the width: 1999 · 1024 / 3001 = 682.1, which gives 682.
  EXPECT_EQ(plain->height(), 682);
  // These must stop the test on a mismatch, because maxChannelDifference indexes both images by
  // the size of the first.
  ASSERT_EQ(adam7->width(), plain->width());
  ASSERT_EQ(adam7->height(), plain->height());
  // The sums are the same, only added in another order.
  EXPECT_LE(maxChannelDifference(*plain, *adam7), 1);
}

TEST(UIImageTest, DecodesToTheSizeItIsDrawnAt) {
  const auto gradient = [](int width, int height) {
    return [width, height](int y, std::uint8_t* row) {
      for (int x = 0; x < width; ++x) {
        row[x * 3] = static_cast<std::uint8_t>(x * 255 / width);
        row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / height);
        row[x * 3 + 2] = 90;
      }
    };
  };
  const Data square = makeJpeg({.width = 1600, .height = 1600}, gradient(1600, 1600));
  const Data wide = makeJpeg({.width = 2000, .height = 1000}, gradient(2000, 1000));
  const Data png = makePng({.width = 1000, .height = 500, .colorType = PNG_COLOR_TYPE_RGB},
                           [](int y, std::uint8_t* row) {
                             for (int x = 0; x < 1000; ++x)
                               std::fill_n(row + x * 3, 3, static_cast<std::uint8_t>(x ^ y));
                           });
  struct Case {
    const char* what;
    // Refers to one of the three encoded images above, which outlive the table, so no row copies
    // the bytes.
    const Data& image;
    int drawnWidth, drawnHeight;
    int width, height;
  };
  const Case cases[] = {
      // The small widget at @3x; the medium widget's 60-point tile at @2x.
      {"square, small widget", square, 474, 474, 474, 474},
      {"square, tile", square, 120, 120, 120, 120},
      // Filling a square keeps the centred square: what the fill shows.
      {"wide, small widget", wide, 474, 474, 474, 474},
      {"wide into a wide frame", wide, 900, 100, 900, 100},
      {"wide into a tall frame", wide, 100, 400, 100, 400},
      // Never enlarged: the centred square of the image at its own size.
      {"drawn larger than the image", wide, 3000, 3000, 1000, 1000},
      {"png", png, 200, 200, 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The drawn size sets the shape as well as the scale. To fill 100 by 400, the 2000 by 1000
    // image shrinks to 800 by 400 and loses its sides, so 100 by 400 comes back.
    const auto image = UIImage::fromData(c.image, c.drawnWidth, c.drawnHeight);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), c.width);
    EXPECT_EQ(image->height(), c.height);
  }
  // The corners keep their colour through DCT scaling and resampling.
  const auto small = UIImage::fromData(square, 100, 100);
  ASSERT_TRUE(small);
  // Each output pixel covers 16 by 16 source pixels. Red runs from 0 to 2 over the first 16
  // columns and from 252 to 254 over the last 16, so both limits leave a few steps for JPEG loss.
  EXPECT_LT(small->pixel(0, 0)[0], 8);
  EXPECT_GT(small->pixel(99, 99)[0], 247);
}

}  // namespace
