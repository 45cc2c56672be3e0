#pragma once

// Covers in the other formats and with orientation tags, made on the spot
// with libwebp and giflib; EXIF is written by hand, so the reader is not
// checked against its own writer.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <gif_lib.h>
#include <webp/encode.h>

#include "platform/foundation/Data.h"
#include "tests/platform/imaging/ImageFixtures.h"

namespace coverfixtures {

// width × height pixels of straight RGBA.
struct Pixels {
  int width;
  int height;
  std::vector<std::uint8_t> rgba;
};

inline platform::Data makeWebP(const Pixels& pixels, bool lossless) {
  std::uint8_t* output = nullptr;
  const std::size_t size = lossless
                               ? WebPEncodeLosslessRGBA(pixels.rgba.data(), pixels.width,
                                                        pixels.height, pixels.width * 4, &output)
                               : WebPEncodeRGBA(pixels.rgba.data(), pixels.width, pixels.height,
                                                pixels.width * 4, 90, &output);
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  platform::Data data(std::vector<std::uint8_t>(output, output + size));
  WebPFree(output);
  return data;
}

inline int writeBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// A GIF of the pixels on a 6×6×6 colour cube, its first frame followed by a
// second, different one; pixels of alpha 0 use the transparent index 216.
inline platform::Data makeGif(const Pixels& pixels, bool interlaced) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeBytes, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) {
    const int r = i / 36 % 6, g = i / 6 % 6, b = i % 6;
    map->Colors[i] = {static_cast<GifByteType>(r * 51), static_cast<GifByteType>(g * 51),
                      static_cast<GifByteType>(b * 51)};
  }
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, pixels.width, pixels.height, 8, 0, map);
  GraphicsControlBlock control{};
  control.TransparentColor = 216;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
  EGifPutImageDesc(gif, 0, 0, pixels.width, pixels.height, interlaced, nullptr);
  const auto rowOf = [&](int y) {
    std::vector<GifPixelType> row(static_cast<std::size_t>(pixels.width));
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint8_t* p = &pixels.rgba[(static_cast<std::size_t>(y) * pixels.width + x) * 4];
      row[x] = p[3] == 0 ? 216
                         : static_cast<GifPixelType>((p[0] + 25) / 51 * 36 + (p[1] + 25) / 51 * 6 +
                                                     (p[2] + 25) / 51);
    }
    return row;
  };
  std::vector<int> order;
  if (interlaced) {
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = starts[pass]; y < pixels.height; y += steps[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < pixels.height; ++y) order.push_back(y);
  }
  for (const int y : order) {
    auto row = rowOf(y);
    EGifPutLine(gif, row.data(), pixels.width);
  }
  // A second frame, all of colour 0, that must not show.
  EGifPutImageDesc(gif, 0, 0, pixels.width, pixels.height, false, nullptr);
  std::vector<GifPixelType> black(static_cast<std::size_t>(pixels.width), 0);
  for (int y = 0; y < pixels.height; ++y) EGifPutLine(gif, black.data(), pixels.width);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return platform::Data(std::move(out));
}

// The TIFF structure of an EXIF block holding only an orientation tag, big-endian.
inline std::vector<std::uint8_t> exifOrientationTiff(int orientation) {
  return {'M',  'M',
          0,    42,
          0,    0,
          0,    8,  // header, first IFD at 8
          0,    1,  // one entry
          0x01, 0x12,
          0,    3,
          0,    0,
          0,    1,  // Orientation, SHORT, one value
          0,    static_cast<std::uint8_t>(orientation),
          0,    0,
          0,    0,
          0,    0};  // no next IFD
}

// `jpeg` with an APP1 EXIF segment carrying `orientation` after its start marker.
inline platform::Data jpegWithOrientation(const platform::Data& jpeg, int orientation) {
  std::vector<std::uint8_t> payload{'E', 'x', 'i', 'f', 0, 0};
  const auto tiff = exifOrientationTiff(orientation);
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  const std::size_t length = payload.size() + 2;
  const std::vector<std::uint8_t>& original = jpeg.bytes();
  std::vector<std::uint8_t> bytes(original.begin(), original.begin() + 2);
  bytes.insert(bytes.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                             static_cast<std::uint8_t>(length)});
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.insert(bytes.end(), original.begin() + 2, original.end());
  return platform::Data(std::move(bytes));
}

inline void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void appendChunk(std::vector<std::uint8_t>& out, const char* name,
                        const std::vector<std::uint8_t>& payload) {
  out.insert(out.end(), name, name + 4);
  appendLittleEndian(out, static_cast<std::uint32_t>(payload.size()), 4);
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() % 2 != 0) out.push_back(0);
}

// A simple WebP (one VP8 or VP8L chunk) of width × height made extended, with
// an EXIF chunk carrying `orientation` after the image data.
inline platform::Data webpWithOrientation(const platform::Data& webp, int width, int height,
                                          int orientation) {
  const std::vector<std::uint8_t>& original = webp.bytes();
  std::vector<std::uint8_t> body{'W', 'E', 'B', 'P'};
  std::vector<std::uint8_t> vp8x{0x08, 0, 0, 0};  // the EXIF flag
  appendLittleEndian(vp8x, static_cast<std::uint32_t>(width - 1), 3);
  appendLittleEndian(vp8x, static_cast<std::uint32_t>(height - 1), 3);
  appendChunk(body, "VP8X", vp8x);
  body.insert(body.end(), original.begin() + 12, original.end());
  appendChunk(body, "EXIF", exifOrientationTiff(orientation));
  std::vector<std::uint8_t> bytes{'R', 'I', 'F', 'F'};
  appendLittleEndian(bytes, static_cast<std::uint32_t>(body.size()), 4);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return platform::Data(std::move(bytes));
}

// `png` with an eXIf chunk carrying `orientation` right after its header chunk.
inline platform::Data pngWithOrientation(const platform::Data& png, int orientation) {
  const std::vector<std::uint8_t>& original = png.bytes();
  constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;  // signature, IHDR
  std::vector<std::uint8_t> chunk{'e', 'X', 'I', 'f'};
  const auto tiff = exifOrientationTiff(orientation);
  chunk.insert(chunk.end(), tiff.begin(), tiff.end());
  std::vector<std::uint8_t> bytes(original.begin(), original.begin() + kAfterHeader);
  imagefixtures::appendBigEndian(bytes, static_cast<std::uint32_t>(tiff.size()));
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  imagefixtures::appendBigEndian(bytes, imagefixtures::crc32(chunk.data(), chunk.size()));
  bytes.insert(bytes.end(), original.begin() + kAfterHeader, original.end());
  return platform::Data(std::move(bytes));
}

}  // namespace coverfixtures
