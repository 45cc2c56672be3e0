#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/imaging/DecodeBudget.h"

namespace platform {

// A decoded bitmap: width × height pixels, RGBA8 in rows top to bottom, with
// straight (non-premultiplied) alpha.
class UIImage {
 public:
  // The longest side a decoded image keeps. A large widget is 338 pt high at
  // @3x, about 1014 px, so nothing the widget draws needs more.
  static constexpr int kMaxDecodedSide = 1024;
  // Headers claiming more than this on one side, or in total, are refused
  // before anything is allocated: no cover art comes near them.
  static constexpr int kMaxHeaderSide = 16384;
  static constexpr std::uint64_t kMaxHeaderPixels = 64ull * 1024 * 1024;
  // What a decoder may hold of the whole image beyond its rows (a progressive
  // JPEG's coefficients, a lossless WebP's pixels): past it the image is refused.
  static constexpr std::uint64_t kMaxDecoderMemoryBytes = 32ull * 1024 * 1024;

  // An image from width × height × 4 bytes of RGBA8; throws std::invalid_argument
  // when a side is not positive or the byte count does not match.
  UIImage(int width, int height, std::vector<std::uint8_t> rgba);

  // The JPEG, PNG, WebP or GIF (its first frame) in `data`, turned upright as
  // its EXIF orientation says and scaled down to fit kMaxDecodedSide, or
  // nothing when the bytes are not an image this platform reads within `budget`.
  static std::optional<UIImage> fromData(const Data& data, const DecodeBudget& budget = {});
  // What filling drawnWidth × drawnHeight pixels with the image shows: its
  // centred part of that aspect ratio, scaled down to the drawn size (never
  // up), so it holds no pixel more than is drawn and a fill of the frame
  // with it shows what a fill with the whole image would. JPEGs are scaled
  // while decoding (by 1/2, 1/4 or 1/8) and then resampled, WebPs cropped and
  // scaled by libwebp.
  static std::optional<UIImage> fromData(const Data& data, int drawnWidth, int drawnHeight,
                                         const DecodeBudget& budget = {});

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  // The pixel at column x, row y as {r, g, b, a}; both must lie inside the image.
  std::array<std::uint8_t, 4> pixel(int x, int y) const;

  // This image as a non-interlaced RGBA8 PNG; fromData gives back the same
  // pixels for any image within kMaxDecodedSide.
  Data encodePNG() const;
  // True when every pixel is fully opaque.
  bool isOpaque() const;

  bool operator==(const UIImage&) const = default;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
};

std::ostream& operator<<(std::ostream& out, const UIImage& image);

}  // namespace platform
