/*
 * Keeps a bitmap whose buffer size is checked once, at construction, so later reads can step
 * through it four bytes a pixel. Decoding and encoding are handed to the imaging functions; the
 * two fromData overloads differ only in the request they build.
 */
#include "platform/imaging/UIImage.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/imaging/ImageDecoding.h"
#include "platform/imaging/PngCodec.h"

namespace platform {

UIImage::UIImage(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
  // The sides are tested first because a negative one wraps when cast: -1 by -1 would multiply to
  // 1 and accept a 4-byte buffer.
  if (width <= 0 || height <= 0 ||
      rgba_.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    throw std::invalid_argument("UIImage: " + std::to_string(width) + "x" + std::to_string(height) +
                                " pixels with " + std::to_string(rgba_.size()) + " bytes");
  }
}

std::optional<UIImage> UIImage::fromData(const Data& data, const DecodeBudget& budget) {
  return imaging::decodeImage(data, {imaging::DecodeRequest::Fit::whole, {}, kMaxDecodedSide},
                              budget);
}

std::optional<UIImage> UIImage::fromData(const Data& data, int drawnWidth, int drawnHeight,
                                         const DecodeBudget& budget) {
  // A drawn side of zero or less becomes 1, so 0 by 50 is requested as 1 by 50.
  const imaging::PixelSize drawn{std::max(1, drawnWidth), std::max(1, drawnHeight)};
  return imaging::decodeImage(data, {imaging::DecodeRequest::Fit::fill, drawn, kMaxDecodedSide},
                              budget);
}

std::array<std::uint8_t, 4> UIImage::pixel(int x, int y) const {
  // Widening y first keeps the product out of int range limits; at width 10, x 3, y 2 gives byte
  // 92.
  const std::size_t offset = (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {rgba_[offset], rgba_[offset + 1], rgba_[offset + 2], rgba_[offset + 3]};
}

Data UIImage::encodePNG() const { return imaging::encodePng(*this); }

bool UIImage::isOpaque() const {
  for (std::size_t alpha = 3; alpha < rgba_.size(); alpha += 4) {
    if (rgba_[alpha] != 255) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const UIImage& image) {
  return out << "UIImage(" << image.width() << "x" << image.height() << ")";
}

}  // namespace platform
