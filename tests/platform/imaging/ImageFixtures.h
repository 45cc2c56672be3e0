#pragma once

// Test images made on the spot with libjpeg and libpng, rows generated one at
// a time so even 8000×8000 ones cost little memory.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/foundation/Data.h"
#include "platform/imaging/DecodeBudget.h"

namespace imagefixtures {

// For tests of what large images decode to rather than how fast: a sanitizer
// build decodes them many times slower than the budget expects.
inline const platform::DecodeBudget kUnhurried{.time = std::chrono::hours(1)};

// Fills one row of `width` pixels of `components` bytes each.
using RowFill = std::function<void(int y, std::uint8_t* row)>;

struct JpegSpec {
  int width;
  int height;
  J_COLOR_SPACE colorSpace = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  int quality = 75;
  bool progressive = false;
};

inline int componentsOf(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

inline platform::Data makeJpeg(const JpegSpec& fixture, const RowFill& fill) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(fixture.width);
  cinfo.image_height = static_cast<JDIMENSION>(fixture.height);
  cinfo.input_components = componentsOf(fixture.colorSpace);
  cinfo.in_color_space = fixture.colorSpace;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, fixture.quality, TRUE);
  if (fixture.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(fixture.width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    fill(static_cast<int>(cinfo.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  platform::Data data(std::vector<std::uint8_t>(buffer, buffer + size));
  std::free(buffer);
  return data;
}

struct PngSpec {
  int width;
  int height;
  int colorType = PNG_COLOR_TYPE_RGBA;  // gray, gray+alpha, RGB or RGBA
  bool interlaced = false;
  int compressionLevel = 1;
};

inline int componentsOf(int pngColorType) {
  switch (pngColorType) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

inline void appendBytes(png_structp png, png_bytep bytes, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), bytes, bytes + length);
}

inline platform::Data makePng(const PngSpec& fixture, const RowFill& fill) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> bytes;
  png_set_write_fn(png, &bytes, appendBytes, nullptr);
  png_set_compression_level(png, fixture.compressionLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width),
               static_cast<png_uint_32>(fixture.height), 8, fixture.colorType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // With interlacing libpng takes every row once per pass and picks its pixels.
  const int passes = png_set_interlace_handling(png);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(fixture.width) *
                                componentsOf(fixture.colorType));
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < fixture.height; ++y) {
      fill(y, row.data());
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return platform::Data(std::move(bytes));
}

inline std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG whose well-formed IHDR claims width × height (8-bit RGB), followed by
// one tiny IDAT and IEND.
inline platform::Data pngClaiming(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char* type, std::vector<std::uint8_t> body) {
    appendBigEndian(out, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    appendBigEndian(out, crc32(typed.data(), typed.size()));
  };
  std::vector<std::uint8_t> header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return platform::Data(std::move(out));
}

// `jpeg` with the frame header's size rewritten to width × height.
inline platform::Data jpegClaiming(const platform::Data& jpeg, std::uint16_t width,
                                   std::uint16_t height) {
  std::vector<std::uint8_t> bytes = jpeg.bytes();
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
      bytes[i + 6] = static_cast<std::uint8_t>(height);
      bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
      bytes[i + 8] = static_cast<std::uint8_t>(width);
      return platform::Data(std::move(bytes));
    }
  }
  throw std::runtime_error("no frame header");
}

inline platform::Data prefix(const platform::Data& data, std::size_t length) {
  return platform::Data(std::vector<std::uint8_t>(
      data.bytes().begin(), data.bytes().begin() + static_cast<long>(length)));
}

// `jpeg` with its last scan written `copies` more times before the end. Each
// copy makes a decoder pass over the whole image again; libjpeg only warns
// about the repeated progression, so the file stays readable.
inline platform::Data withLastScanRepeated(const platform::Data& jpeg, int copies) {
  const std::vector<std::uint8_t>& bytes = jpeg.bytes();
  std::size_t lastScan = 0;
  std::size_t at = 2;  // past the start-of-image marker
  for (;;) {
    if (at + 2 > bytes.size() || bytes[at] != 0xFF) throw std::runtime_error("broken JPEG");
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xD9) break;  // end of image
    if (at + 4 > bytes.size()) throw std::runtime_error("broken JPEG");
    const std::size_t segmentStart = at;
    at += 2 + ((static_cast<std::size_t>(bytes[at + 2]) << 8) | bytes[at + 3]);
    if (marker != 0xDA) continue;
    // A scan's entropy-coded data runs to the next marker other than a
    // stuffed 0xFF00 or a restart marker.
    while (at + 1 < bytes.size() &&
           !(bytes[at] == 0xFF && bytes[at + 1] != 0x00 && (bytes[at + 1] & 0xF8) != 0xD0)) {
      ++at;
    }
    lastScan = segmentStart;
  }
  if (lastScan == 0) throw std::runtime_error("no scan");
  std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + static_cast<long>(at));
  for (int copy = 0; copy < copies; ++copy) {
    out.insert(out.end(), bytes.begin() + static_cast<long>(lastScan),
               bytes.begin() + static_cast<long>(at));
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return platform::Data(std::move(out));
}

// A progressive gray JPEG of side × side in one flat tone, whose last scan is
// repeated `copies` times: a few bytes per copy, a pass over the image each.
inline platform::Data scanBombJpeg(int side, int copies) {
  const platform::Data flat =
      makeJpeg({.width = side, .height = side, .colorSpace = JCS_GRAYSCALE, .progressive = true},
               [side](int, std::uint8_t* row) { std::fill(row, row + side, std::uint8_t{90}); });
  return withLastScanRepeated(flat, copies);
}

// A baseline RGB JPEG of side × side with a diagonal gradient (benchmarks' covers).
inline platform::Data gradientJpeg(int side) {
  return makeJpeg({.width = side, .height = side, .quality = 80}, [side](int y, std::uint8_t* row) {
    for (int x = 0; x < side; ++x) {
      row[x * 3] = static_cast<std::uint8_t>(x * 255 / side);
      row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / side);
      row[x * 3 + 2] = static_cast<std::uint8_t>((x + y) * 127 / side);
    }
  });
}

// `jpeg` grown to `totalBytes` with comment segments after its start marker: a
// cover of any file size that still decodes to the same pixels.
inline platform::Data paddedJpeg(const platform::Data& jpeg, std::size_t totalBytes) {
  const std::vector<std::uint8_t>& original = jpeg.bytes();
  std::vector<std::uint8_t> bytes(original.begin(), original.begin() + 2);
  bytes.reserve(std::max(totalBytes, original.size()));
  // A segment costs 4 bytes of marker and length, so the last one must carry at least 0.
  while (bytes.size() + (original.size() - 2) + 4 <= totalBytes) {
    const std::size_t room = totalBytes - bytes.size() - (original.size() - 2) - 4;
    const std::size_t payload = std::min<std::size_t>(room, 65533);
    const std::size_t length = payload + 2;
    bytes.insert(bytes.end(), {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length)});
    bytes.insert(bytes.end(), payload, 'x');
  }
  bytes.insert(bytes.end(), original.begin() + 2, original.end());
  return platform::Data(std::move(bytes));
}

}  // namespace imagefixtures
