#include "platform/imaging/UIImage.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/imaging/GifDecoder.h"
#include "platform/imaging/ImageOrientation.h"
#include "platform/imaging/JpegDecoder.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/WebPDecoder.h"

namespace platform {

UIImage::UIImage(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
  if (width <= 0 || height <= 0 ||
      rgba_.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    throw std::invalid_argument("UIImage: " + std::to_string(width) + "x" + std::to_string(height) +
                                " pixels with " + std::to_string(rgba_.size()) + " bytes");
  }
}

namespace {

std::optional<UIImage> decodeStored(const Data& data, const imaging::DecodeRequest& request,
                                    const DecodeBudget& budget) {
  if (imaging::looksLikeJpeg(data)) return imaging::decodeJpeg(data, request, budget);
  if (imaging::looksLikePng(data)) return imaging::decodePng(data, request, budget);
  if (imaging::looksLikeWebP(data)) return imaging::decodeWebP(data, request, budget);
  if (imaging::looksLikeGif(data)) return imaging::decodeGif(data, request, budget);
  return std::nullopt;
}

// Decoded as stored, and then turned upright: a stored image turned a
// quarter is decoded for the drawn size turned with it.
std::optional<UIImage> decode(const Data& data, const imaging::DecodeRequest& request,
                              const DecodeBudget& budget) {
  const imaging::ImageOrientation orientation = imaging::orientationOf(data);
  const bool swaps = imaging::swapsSides(orientation);
  auto stored = decodeStored(data, swaps ? request.transposed() : request, budget);
  if (!stored) return std::nullopt;
  return imaging::orientedUpright(std::move(*stored), orientation);
}

}  // namespace

std::optional<UIImage> UIImage::fromData(const Data& data, const DecodeBudget& budget) {
  return decode(data, {imaging::DecodeRequest::Fit::whole, {}, kMaxDecodedSide}, budget);
}

std::optional<UIImage> UIImage::fromData(const Data& data, int drawnWidth, int drawnHeight,
                                         const DecodeBudget& budget) {
  const imaging::PixelSize drawn{std::max(1, drawnWidth), std::max(1, drawnHeight)};
  return decode(data, {imaging::DecodeRequest::Fit::fill, drawn, kMaxDecodedSide}, budget);
}

std::array<std::uint8_t, 4> UIImage::pixel(int x, int y) const {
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
