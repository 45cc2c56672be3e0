// Covers of many shapes, formats and orientations against a plain
// reference: the whole file decoded by its library, filled into the drawn
// size and clipped by Cairo with its best filter. Every faster decoding path
// is held to the same reference.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include "platform/imaging/FillDecodeCache.h"
#include "platform/imaging/UIImage.h"
#include "tests/platform/imaging/CoverFixtures.h"
#include "tests/platform/imaging/ImageFixtures.h"

namespace {

using coverfixtures::Pixels;
using platform::Data;
using platform::UIImage;

// A smooth, asymmetric picture: two gradients and a slow wave, so the
// filters may differ a little but a misplaced or mirrored crop shows.
Pixels smoothPicture(int width, int height) {
  // The braces fill width, height and rgba in that order, four bytes per pixel. The cast to size_t
  // comes first so that the product is not computed in int.
  Pixels pixels{width, height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // u and v are taken at pixel centres, so they stay strictly between 0 and 1 and a
      // single-pixel picture is still defined: at 1×1 both are 0.5, which gives red and green 128.
      const double u = (x + 0.5) / width, v = (y + 0.5) / height;
      std::uint8_t* p = &pixels.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(std::lround(255 * u));
      p[1] = static_cast<std::uint8_t>(std::lround(255 * v));
      // The wave runs between 27.5 and 227.5, so the rounded value fits a byte without clamping.
      p[2] = static_cast<std::uint8_t>(std::lround(127.5 + 100 * std::sin(6.0 * u + 3.0 * v)));
      // Opaque throughout, which referenceFill relies on because it leaves alpha out of its Cairo
      // surfaces.
      p[3] = 255;
    }
  }
  return pixels;
}

// Each value selects an encoder in encode and a decoder in referenceDecode. The progressive and
// interlaced variants share their plain format's decoder, since the library handles the difference
// itself.
enum class Format { jpeg, progressiveJpeg, png, interlacedPng, webpLossy, webpLossless, gif };

const char* nameOf(Format format) {
  switch (format) {
    case Format::jpeg:
      return "jpeg";
    case Format::progressiveJpeg:
      return "progressive jpeg";
    case Format::png:
      return "png";
    case Format::interlacedPng:
      return "interlaced png";
    case Format::webpLossy:
      return "lossy webp";
    case Format::webpLossless:
      return "lossless webp";
    case Format::gif:
      return "gif";
  }
  // Reached only by a value outside the enumeration. With no default case in the switch, compilers
  // can warn when a new format is left out.
  return "?";
}

// The row callbacks must match the pixel layout each fixture expects: makeJpeg defaults to three
// bytes per pixel and makePng to four. Passing the wrong one would overrun the row buffer or leave
// part of it stale.
Data encode(const Pixels& pixels, Format format) {
  // Drops alpha while copying: pixel x starts at byte 4x in the source and at byte 3x in the row.
  const auto rgbRows = [&](int y, std::uint8_t* row) {
    for (int x = 0; x < pixels.width; ++x)
      std::copy_n(&pixels.rgba[(static_cast<std::size_t>(y) * pixels.width + x) * 4], 3,
                  row + x * 3);
  };
  // Straight copy of one row. For an interlaced PNG makePng asks for every row again in each pass,
  // so the callback has to return the same bytes each time.
  const auto rgbaRows = [&](int y, std::uint8_t* row) {
    std::copy_n(&pixels.rgba[static_cast<std::size_t>(y) * pixels.width * 4], pixels.width * 4,
                row);
  };
  switch (format) {
    case Format::jpeg:
    case Format::progressiveJpeg:
      return imagefixtures::makeJpeg({.width = pixels.width,
                                      .height = pixels.height,
                                      .quality = 92,
                                      .progressive = format == Format::progressiveJpeg},
                                     rgbRows);
    case Format::png:
    case Format::interlacedPng:
      return imagefixtures::makePng({.width = pixels.width,
                                     .height = pixels.height,
                                     .interlaced = format == Format::interlacedPng},
                                    rgbaRows);
    case Format::webpLossy:
      return coverfixtures::makeWebP(pixels, false);
    case Format::webpLossless:
      return coverfixtures::makeWebP(pixels, true);
    case Format::gif:
      return coverfixtures::makeGif(pixels, false);
  }
  return {};
}

// The whole file decoded by its library alone, as straight RGBA.
Pixels referenceDecode(const Data& data, Format format) {
  // Each branch assigns size and pixels together, tightly packed with the top row first, so
  // referenceFill can index the result without a stride.
  Pixels out{};
  if (format == Format::jpeg || format == Format::progressiveJpeg) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from these bytes, so `data` must stay alive until decompression is
    // finished.
    jpeg_mem_src(&cinfo, data.data(), data.size());
    jpeg_read_header(&cinfo, TRUE);
    // Set after the header is read, because reading it resets the output colour space to its
    // default, and before decompression starts, which fixes it. The RGBA layout is a libjpeg-turbo
    // extension that writes 255 as the fourth byte.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    // The output size is settled once decompression has started, so it is read here and not
    // earlier.
    out = {static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), {}};
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // jpeg_read_scanlines advances output_scanline, which therefore serves as both loop counter
    // and row index.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &out.rgba[static_cast<std::size_t>(cinfo.output_scanline) * out.width * 4];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  } else if (format == Format::png || format == Format::interlacedPng) {
    png_image image{};
    // libpng's simplified API requires a zeroed structure with its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, data.data(), data.size());
    // Reading the header stores the file's own format here, so the wanted one is set afterwards.
    // PNG_IMAGE_SIZE below depends on it: RGBA makes four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    out = {static_cast<int>(image.width), static_cast<int>(image.height), {}};
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. No background is needed because the output
    // keeps its alpha channel.
    png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr);
  } else if (format == Format::gif) {
    platform::Data copy = data;
    // The read position for giflib's callback. The lambda below has to convert to a plain function
    // pointer and so cannot capture; it reaches this object through UserData instead.
    struct Source {
      const Data* data;
      std::size_t offset;
    } source{&copy, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &source,
        [](GifFileType* g, GifByteType* into, int count) {
          auto* s = static_cast<Source*>(g->UserData);
          const std::size_t got =
              s->data->copyBytes(s->offset, into, static_cast<std::size_t>(count));
          // The position moves by what was really copied, and the same count is returned, so
          // giflib can tell a short read from a full one.
          s->offset += got;
          return static_cast<int>(got);
        },
        &error);
    // Reads every frame into memory; only the first is used below. `first` points into gif's
    // storage and is valid until DGifCloseFile.
    DGifSlurp(gif);
    const SavedImage& first = gif->SavedImages[0];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, 0, &control);
    // The canvas starts as all zeros, fully transparent, so a pixel skipped for its transparent
    // index stays that way.
    out = {gif->SWidth, gif->SHeight,
           std::vector<std::uint8_t>(static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 4, 0)};
    for (int y = 0; y < first.ImageDesc.Height; ++y) {
      for (int x = 0; x < first.ImageDesc.Width; ++x) {
        const int index = first.RasterBits[y * first.ImageDesc.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType& c = gif->SColorMap->Colors[index];
        std::uint8_t* p = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
      }
    }
    DGifCloseFile(gif, &error);
  } else {
    int width = 0, height = 0;
    std::uint8_t* rgba = WebPDecodeRGBA(data.data(), data.size(), &width, &height);
    // Copied into the vector before WebPFree, because the buffer returned by libwebp belongs to
    // the caller and must be released with libwebp's own function.
    out = {width, height,
           std::vector<std::uint8_t>(rgba, rgba + static_cast<std::size_t>(width) * height * 4)};
    WebPFree(rgba);
  }
  return out;
}

// `source` filled into width × height and clipped, scaled by Cairo's best filter.
UIImage referenceFill(const Pixels& source, int width, int height) {
  // Opaque pictures only: premultiplied and straight alpha are then the same.
  cairo_surface_t* from =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, source.width, source.height);
  // Cairo requires a flush before its pixels are touched directly and cairo_surface_mark_dirty
  // afterwards; without the second it may go on using stale contents.
  cairo_surface_flush(from);
  unsigned char* fromRows = cairo_image_surface_get_data(from);
  const int fromStride = cairo_image_surface_get_stride(from);
  for (int y = 0; y < source.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(fromRows + y * fromStride);
    for (int x = 0; x < source.width; ++x) {
      const std::uint8_t* p = &source.rgba[(static_cast<std::size_t>(y) * source.width + x) * 4];
      // RGB24 holds one native-endian 32-bit word per pixel with red in bits 16 to 23, so (255,
      // 128, 0) becomes 0xFFFF8000. Cairo ignores the top byte.
      row[x] = 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(from);
  cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(to);
  // The larger ratio covers the whole target and lets the other axis overflow. For 640×360 drawn
  // at 90×90 the ratios are 0.140625 and 0.25, so the picture becomes 160×90.
  const double scale = std::max(static_cast<double>(width) / source.width,
                                static_cast<double>(height) / source.height);
  // Translating before scaling keeps the offset in target pixels. In that example it is (90 − 160)
  // / 2 = −35, so 35 columns are cut from either side.
  cairo_translate(cr, (width - source.width * scale) / 2, (height - source.height * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, from, 0, 0);
  // Filter and extend belong to the pattern made by cairo_set_source_surface, so they must be set
  // after it.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  // Padding repeats the edge pixels where the filter reaches outside the picture. Without it the
  // borders would blend with nothing and come out darker.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(to);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  const unsigned char* toRows = cairo_image_surface_get_data(to);
  const int toStride = cairo_image_surface_get_stride(to);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(toRows + y * toStride);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = row[x] >> 16 & 0xFF, p[1] = row[x] >> 8 & 0xFF, p[2] = row[x] & 0xFF, p[3] = 255;
    }
  }
  // Destroyed only after the copy loop, since toRows points into this surface's memory.
  cairo_surface_destroy(to);
  cairo_surface_destroy(from);
  return UIImage(width, height, std::move(rgba));
}

// Distances in byte levels, 0 to 255. The mean exposes a shifted or mirrored picture, while the
// worst value exposes local damage the mean would hide.
struct Difference {
  double mean = 0;
  int worst = 0;
};

// Both images must have the same size and at least one pixel: b is indexed by a's length, and that
// length is the divisor. Callers assert the dimensions first. Alpha bytes count too, so a pixel
// off by 2, 2, 2 and 0 gives a mean of 1.5 and a worst of 2.
Difference differenceOf(const UIImage& a, const UIImage& b) {
  Difference d;
  long long total = 0;
  for (std::size_t i = 0; i < a.rgba().size(); ++i) {
    const int delta = std::abs(a.rgba()[i] - b.rgba()[i]);
    total += delta;
    d.worst = std::max(d.worst, delta);
  }
  d.mean = static_cast<double>(total) / static_cast<double>(a.rgba().size());
  return d;
}

// The tolerance: on these smooth pictures the area filter, DCT scaling and
// Cairo's filter agree to within half a level on average (measured: 0.33 at
// most); single pixels differ more where the GIF's palette steps (24 at
// most). A crop off by a few pixels or mirrored costs several levels on average.
constexpr double kMeanTolerance = 1.0;
constexpr int kWorstTolerance = 32;

// Each picture is encoded and reference-decoded once per format, then compared at every side. The
// size checks are fatal because differenceOf cannot compare images of unequal size.
TEST(CoverVarietyTest, EveryShapeAndFormatFillsItsFrameAsTheReferenceDoes) {
  const struct {
    int width, height;
  } shapes[] = {{1, 1}, {601, 600}, {640, 360}, {360, 640}, {30, 600}, {600, 30}, {1200, 400}};
  // Sides the home-screen families draw a cover at: the large widget's
  // 90-point tile, the medium's 104 and the small widget's 158, at @1x and @3x.
  const int sides[] = {90, 104, 158, 270, 312, 474};
  const Format formats[] = {
      Format::jpeg,      Format::progressiveJpeg, Format::png, Format::interlacedPng,
      Format::webpLossy, Format::webpLossless,    Format::gif};
  for (const auto& shape : shapes) {
    const Pixels picture = smoothPicture(shape.width, shape.height);
    for (const Format format : formats) {
      SCOPED_TRACE(std::string(nameOf(format)) + " " + std::to_string(shape.width) + "x" +
                   std::to_string(shape.height));
      const Data file = encode(picture, format);
      const Pixels whole = referenceDecode(file, format);
      ASSERT_EQ(whole.width, shape.width);
      for (const int side : sides) {
        SCOPED_TRACE("drawn at " + std::to_string(side));
        const auto decoded = UIImage::fromData(file, side, side);
        ASSERT_TRUE(decoded);
        // A cover is never enlarged: the square is limited by the shorter side of the picture.
        // 30×600 drawn at 90 gives 30×30, and 640×360 drawn at 474 gives 360×360. The reference is
        // filled to this same size, not to `side`.
        const int expected = std::min({side, shape.width, shape.height});
        ASSERT_EQ(decoded->width(), expected);
        ASSERT_EQ(decoded->height(), expected);
        const Difference d = differenceOf(*decoded, referenceFill(whole, expected, expected));
        EXPECT_LE(d.mean, kMeanTolerance);
        EXPECT_LE(d.worst, kWorstTolerance);
      }
    }
  }
}

}  // namespace

namespace {

TEST(CoverVarietyTest, EveryOrientationTagIsTurnedUpright) {
  // Stored 64×32 in four quadrants: red, green above blue, white.
  const std::uint8_t red[] = {255, 0, 0}, green[] = {0, 255, 0}, blue[] = {0, 0, 255},
                     white[] = {255, 255, 255};
  Pixels stored{64, 32, std::vector<std::uint8_t>(64 * 32 * 4)};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Each quadrant has its own colour, so any turn or mirroring changes which colour sits in at
      // least one corner.
      const std::uint8_t* c = y < 16 ? (x < 32 ? red : green) : (x < 32 ? blue : white);
      std::uint8_t* p = &stored.rgba[(static_cast<std::size_t>(y) * 64 + x) * 4];
      std::copy_n(c, 3, p);
      p[3] = 255;
    }
  }
  // Encoded once and tagged afterwards for each case, so all eight orientations of a format start
  // from the same stored picture.
  const Data jpeg = encode(stored, Format::jpeg);
  const Data webp = encode(stored, Format::webpLossless);
  const Data png = encode(stored, Format::png);
  // Which stored quadrant shows at the upright top left, top right and bottom left.
  const struct {
    // Three corners are enough to tell all eight cases apart. Orientation 6 needs a quarter turn
    // clockwise, so the stored bottom left (blue) moves to the top left, red to the top right and
    // white to the bottom left.
    int orientation;
    const std::uint8_t *topLeft, *topRight, *bottomLeft;
  } cases[] = {{1, red, green, blue},   {2, green, red, white}, {3, white, blue, green},
               {4, blue, white, red},   {5, red, blue, green},  {6, blue, red, white},
               {7, white, green, blue}, {8, green, white, red}};
  // The margin of 40 absorbs lossy coding, yet cannot confuse two quadrants, which differ by 255
  // in at least one channel. Alpha is not compared.
  const auto near = [](std::array<std::uint8_t, 4> pixel, const std::uint8_t* colour) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(pixel[c] - colour[c]) > 40) return false;
    return true;
  };
  for (const auto& row : cases) {
    // Orientations 5 to 8 exchange the axes, so the stored 64×32 comes out as 32×64.
    const bool swaps = row.orientation >= 5;
    const struct {
      const char* format;
      Data tagged;
    } files[] = {{"jpeg", coverfixtures::jpegWithOrientation(jpeg, row.orientation)},
                 {"webp", coverfixtures::webpWithOrientation(webp, 64, 32, row.orientation)},
                 {"png", coverfixtures::pngWithOrientation(png, row.orientation)}};
    for (const auto& [format, tagged] : files) {
      SCOPED_TRACE("orientation " + std::to_string(row.orientation) + " " + format);
      const auto whole = UIImage::fromData(tagged);
      ASSERT_TRUE(whole);
      ASSERT_EQ(whole->width(), swaps ? 32 : 64);
      ASSERT_EQ(whole->height(), swaps ? 64 : 32);
      const int w = whole->width(), h = whole->height();
      // Samples lie a few pixels inside the corners, clear of the borders between quadrants.
      EXPECT_TRUE(near(whole->pixel(2, 2), row.topLeft));
      EXPECT_TRUE(near(whole->pixel(w - 3, 2), row.topRight));
      EXPECT_TRUE(near(whole->pixel(2, h - 3), row.bottomLeft));
      // Filled into a frame as wide as the upright image: nothing is cut, at half size.
      const auto filled = UIImage::fromData(tagged, w / 2, h / 2);
      ASSERT_TRUE(filled);
      ASSERT_EQ(filled->width(), w / 2);
      ASSERT_EQ(filled->height(), h / 2);
      EXPECT_TRUE(near(filled->pixel(1, 1), row.topLeft));
      // The fourth corner has no entry in the table, so it is compared with the unscaled decode.
      // The pointer from data() is used only within this expression, so it holds even if pixel()
      // returns a temporary.
      EXPECT_TRUE(near(filled->pixel(w / 2 - 2, h / 2 - 2), whole->pixel(w - 3, h - 3).data()));
    }
  }
}

TEST(CoverVarietyTest, AGifShowsItsFirstFrameWithItsTransparencyInterlacedOrNot) {
  Pixels picture = smoothPicture(40, 24);
  // A transparent band across the middle rows.
  for (int y = 10; y < 14; ++y)
    for (int x = 0; x < 40; ++x) picture.rgba[(static_cast<std::size_t>(y) * 40 + x) * 4 + 3] = 0;
  const auto plain = UIImage::fromData(coverfixtures::makeGif(picture, false));
  const auto interlaced = UIImage::fromData(coverfixtures::makeGif(picture, true));
  ASSERT_TRUE(plain);
  ASSERT_TRUE(interlaced);
  // Interlaced files store their rows in a different order, so a decoder that failed to put them
  // back would break this equality.
  EXPECT_EQ(*plain, *interlaced);
  ASSERT_EQ(plain->width(), 40);
  // Row 12 lies inside the transparent band of rows 10 to 13, and row 2 lies outside it.
  EXPECT_EQ(plain->pixel(5, 12)[3], 0);
  EXPECT_EQ(plain->pixel(5, 2)[3], 255);
  // The second frame is black; the first is not.
  EXPECT_GT(plain->pixel(39, 23)[0], 200);
}

}  // namespace

namespace {

TEST(CoverVarietyTest, OneDecodeServesEveryFamilyAndScaleAsDirectDecodingWould) {
  // The sides the families ask for, largest first as the gallery asks: the
  // small widget, the medium and the large tile at @3x, then at @2x and @1x.
  const int sides[] = {474, 312, 270, 316, 208, 180, 158, 104, 90};
  const struct {
    int width, height;
  } shapes[] = {{601, 600}, {1920, 1080}, {1080, 1920}, {30, 600}};
  for (const auto& shape : shapes) {
    for (const Format format : {Format::jpeg, Format::png, Format::webpLossy, Format::gif}) {
      SCOPED_TRACE(std::string(nameOf(format)) + " " + std::to_string(shape.width) + "x" +
                   std::to_string(shape.height));
      const Data file = encode(smoothPicture(shape.width, shape.height), format);
      // A fresh cache for each file, so decodeCount starts anew and the counts below belong to
      // this file alone.
      platform::FillDecodeCache cache(file);
      for (const int side : sides) {
        SCOPED_TRACE("drawn at " + std::to_string(side));
        const auto cached = cache.image(side, side);
        // Decoded anew for every side as the yardstick; this does not go through the cache and so
        // leaves its count alone.
        const auto direct = UIImage::fromData(file, side, side);
        ASSERT_TRUE(cached);
        ASSERT_TRUE(direct);
        ASSERT_EQ(cached->width(), direct->width());
        ASSERT_EQ(cached->height(), direct->height());
        const Difference d = differenceOf(*cached, *direct);
        EXPECT_LE(d.mean, kMeanTolerance);
        EXPECT_LE(d.worst, kWorstTolerance);
      }
      // Nine requests, one decode: the smaller squares must have been derived from the first.
      // Matching pixels alone would not show that.
      EXPECT_EQ(cache.decodeCount(), 1);
      // A frame of another shape needs a decode of its own; bytes that are no image, none again.
      ASSERT_TRUE(cache.image(300, 100));
      EXPECT_EQ(cache.decodeCount(), 2);
    }
  }
  platform::FillDecodeCache notAnImage(Data::fromString("not an image"));
  EXPECT_FALSE(notAnImage.image(474, 474));
  EXPECT_FALSE(notAnImage.image(90, 90));
  // The failed attempt counts as a decode, and the second request must be answered from the
  // remembered failure.
  EXPECT_EQ(notAnImage.decodeCount(), 1);
}

}  // namespace
