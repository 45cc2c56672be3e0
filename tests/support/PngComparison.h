/*
 * Decodes two PNGs through cairo into one common pixel layout and compares them channel by
 * channel, so that differences in compression or file metadata do not matter. matchesGoldenPng
 * either rewrites the golden file or loads it and hands both pictures to pngsMatch. On a mismatch
 * of two readable PNGs, the original bytes are written out unchanged next to a generated diff
 * picture, and the failure message names all three paths.
 */
#pragma once

// Comparing pictures in tests: two PNGs agree when every channel of every
// pixel is within a tolerance; on failure the actual, expected and diff
// images are written under the build tree's test-output folder.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// A PNG decoded to straight RGBA8, rows top to bottom.
struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 4>> pixels;
  const std::array<std::uint8_t, 4>& at(int x, int y) const {
    // Row-major index: with a width of 4, pixel (1, 2) is entry 9. There is no range check, so
    // callers must keep x and y inside the picture.
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
};

// The pixels of PNG bytes, or nothing when they are not a PNG.
inline std::optional<DecodedPng> decodePng(const platform::Data& png) {
  struct Reader {
    const platform::Data& data;
    std::size_t offset = 0;
  } reader{png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // Cairo asks for exact lengths, so a request beyond the remaining bytes is an error and a
        // truncated PNG fails to decode. The offset never passes the size, which keeps this
        // unsigned subtraction from wrapping.
        if (r->data.size() - r->offset < length) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->data.data() + r->offset, length, out);
        r->offset += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  // A decoded PNG's surface format depends on the file, so it is painted onto an ARGB32 surface
  // and the loop below has a single layout to read. The SOURCE operator copies alpha along with
  // colour instead of blending.
  cairo_surface_t* argb =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                 cairo_image_surface_get_height(surface));
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Pending drawing must reach memory before the pixels are read directly.
  cairo_surface_flush(argb);
  DecodedPng decoded;
  decoded.width = cairo_image_surface_get_width(argb);
  decoded.height = cairo_image_surface_get_height(argb);
  const int stride = cairo_image_surface_get_stride(argb);
  const unsigned char* data = cairo_image_surface_get_data(argb);
  for (int y = 0; y < decoded.height; ++y) {
    // Rows are found by stride, in bytes, because cairo may pad them beyond width * 4.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < decoded.width; ++x) {
      const std::uint32_t a = row[x] >> 24;
      // Cairo stores colour multiplied by alpha; this divides it back out, rounding to nearest.
      // With alpha 128, a stored 64 becomes (64 * 255 + 64) / 128 = 128. Fully transparent pixels
      // become 0, which also avoids dividing by zero, and the cap keeps the result within a byte.
      auto straight = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(
            a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      decoded.pixels.push_back({straight((row[x] >> 16) & 0xFF), straight((row[x] >> 8) & 0xFF),
                                straight(row[x] & 0xFF), static_cast<std::uint8_t>(a)});
    }
  }
  cairo_surface_destroy(argb);
  cairo_surface_destroy(surface);
  return decoded;
}

// Where pictures of a failed comparison go: <build>/test-output/<name>.*.png.
inline std::filesystem::path pictureOutputPath(const std::string& name, const std::string& suffix) {
  // Without a known build directory the folder is made under the current directory.
  std::filesystem::path folder =
      std::filesystem::path(binaryDirectory().empty() ? "." : binaryDirectory()) / "test-output";
  std::filesystem::create_directories(folder);
  return folder / (name + "." + suffix + ".png");
}

inline void writeBytes(const std::filesystem::path& path, const platform::Data& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A picture of where two images differ: red where a channel is off by more
// than the tolerance, a faint grey copy of the expected image elsewhere.
inline void writeDiffPng(const std::filesystem::path& path, const DecodedPng& actual,
                         const DecodedPng& expected, int tolerance) {
  // The canvas covers the larger extent in each direction, so pictures of different sizes can
  // still be laid over each other from the top left corner.
  const int width = std::max(actual.width, expected.width);
  const int height = std::max(actual.height, expected.height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const bool inBoth =
          x < actual.width && y < actual.height && x < expected.width && y < expected.height;
      // A pixel that only one picture has, or that neither has, counts as different and is painted
      // red. The bounds test also guards the at() calls below.
      bool differs = !inBoth;
      std::uint32_t grey = 0;
      if (inBoth) {
        for (int c = 0; c < 4; ++c)
          differs |= std::abs(actual.at(x, y)[c] - expected.at(x, y)[c]) > tolerance;
        // Dividing the sum of three channels by 12 gives a quarter of their average: white, 765 /
        // 12, becomes 63, dark enough for the red to stand out.
        grey = (expected.at(x, y)[0] + expected.at(x, y)[1] + expected.at(x, y)[2]) / 12;
      }
      // Alpha is always 0xFF here, so the premultiplied values cairo expects equal the plain ones.
      row[x] = differs ? 0xFFFF0000u : (0xFFu << 24) | (grey << 16) | (grey << 8) | grey;
    }
  }
  // Tells cairo that the pixels were changed behind its back, before it encodes them.
  cairo_surface_mark_dirty(surface);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

// Success when both are PNGs of one size whose channels differ by at most
// `tolerance`; otherwise the three pictures are written under `name`.
inline ::testing::AssertionResult pngsMatch(const platform::Data& actual,
                                            const platform::Data& expected, int tolerance,
                                            const std::string& name) {
  const auto a = decodePng(actual);
  const auto e = decodePng(expected);
  // Returns before any picture is written, since the diff needs both decoded. When both fail to
  // decode, the message names only the actual one.
  if (!a || !e)
    return ::testing::AssertionFailure()
           << name << ": " << (!a ? "actual" : "expected") << " is not a PNG";
  std::size_t differing = 0;
  int worst = 0;
  // Pixels are compared by index only when the sizes agree; otherwise differing stays 0, but
  // control still falls through to the failure below. A pixel counts once, by its worst channel,
  // and a difference equal to the tolerance passes: with tolerance 2, channels 100 and 102 match.
  if (a->width == e->width && a->height == e->height) {
    for (std::size_t i = 0; i < a->pixels.size(); ++i) {
      int delta = 0;
      for (int c = 0; c < 4; ++c)
        delta = std::max(delta, std::abs(a->pixels[i][c] - e->pixels[i][c]));
      worst = std::max(worst, delta);
      if (delta > tolerance) ++differing;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
  }
  const auto actualPath = pictureOutputPath(name, "actual");
  const auto expectedPath = pictureOutputPath(name, "expected");
  const auto diffPath = pictureOutputPath(name, "diff");
  writeBytes(actualPath, actual);
  writeBytes(expectedPath, expected);
  writeDiffPng(diffPath, *a, *e, tolerance);
  auto failure = ::testing::AssertionFailure();
  failure << name << ": ";
  if (a->width != e->width || a->height != e->height) {
    failure << "size " << a->width << "x" << a->height << " instead of " << e->width << "x"
            << e->height;
  } else {
    failure << differing << " pixels differ by more than " << tolerance << " (worst " << worst
            << ")";
  }
  return failure << "; see " << actualPath << ", " << expectedPath << ", " << diffPath;
}

// Compares with a golden PNG beside the test, rewriting it instead when
// goldens are being updated.
inline ::testing::AssertionResult matchesGoldenPng(const platform::Data& actual,
                                                   const std::filesystem::path& golden,
                                                   int tolerance) {
  // The file name without its extension labels the output pictures, so goldens with the same stem
  // in different folders share output paths.
  const std::string name = golden.stem().string();
  if (updatingGoldens()) {
    writeBytes(golden, actual);
    return ::testing::AssertionSuccess();
  }
  if (!std::filesystem::exists(golden)) {
    // The actual picture is kept so that it can be looked at before it is accepted as the golden.
    writeBytes(pictureOutputPath(name, "actual"), actual);
    return ::testing::AssertionFailure()
           << "no golden picture " << golden << "; run ./run update-goldens";
  }
  const std::string bytes = readFile(golden.string());
  return pngsMatch(actual, platform::Data::fromString(bytes), tolerance, name);
}

}  // namespace testsupport
