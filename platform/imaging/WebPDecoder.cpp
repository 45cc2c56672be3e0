#include "platform/imaging/WebPDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <webp/decode.h>

// As with a cut JPEG or PNG, the rows a cut file holds are kept and the rest
// stays transparent; any other libwebp failure gives nothing.

namespace platform::imaging {
namespace {

// The piece of the file handed to libwebp at a time; the deadline is checked between pieces.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

}  // namespace

bool looksLikeWebP(const Data& data) {
  std::uint8_t header[12];
  return data.copyBytes(0, header, sizeof header) == sizeof header &&
         std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WEBP", 4) == 0;
}

std::optional<UIImage> decodeWebP(const Data& data, const DecodeRequest& request,
                                  const DecodeBudget& budget) {
  const DecodeDeadline deadline(budget);
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return std::nullopt;
  // The features sit in the first chunks: a few dozen bytes.
  std::vector<std::uint8_t> chunk(kReadChunkBytes);
  const std::size_t head = data.copyBytes(0, chunk.data(), chunk.size());
  if (WebPGetFeatures(chunk.data(), head, &config.input) != VP8_STATUS_OK ||
      config.input.has_animation) {
    return std::nullopt;
  }
  const std::uint64_t width = static_cast<std::uint64_t>(config.input.width);
  const std::uint64_t height = static_cast<std::uint64_t>(config.input.height);
  if (width == 0 || height == 0 || width > UIImage::kMaxHeaderSide ||
      height > UIImage::kMaxHeaderSide || width * height > UIImage::kMaxHeaderPixels) {
    return std::nullopt;
  }
  // Lossy data decodes a few rows at a time; a lossless image, or a lossy
  // one's alpha plane, is held whole inside libwebp.
  const std::uint64_t heldBytes = config.input.format == 2 ? width * height * 4
                                  : config.input.has_alpha ? width * height
                                                           : 0;
  if (heldBytes > UIImage::kMaxDecoderMemoryBytes) return std::nullopt;
  const DecodePlan plan =
      request.toDrawnSize().planFor({static_cast<int>(width), static_cast<int>(height)});
  config.options.use_cropping = 1;
  config.options.crop_left = plan.region.x;
  config.options.crop_top = plan.region.y;
  config.options.crop_width = plan.region.width;
  config.options.crop_height = plan.region.height;
  if (plan.target != plan.region.size()) {
    config.options.use_scaling = 1;
    config.options.scaled_width = plan.target.width;
    config.options.scaled_height = plan.target.height;
  }
  // Straight alpha, into our own zeroed buffer: rows never decoded stay transparent.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(plan.target.width) * plan.target.height *
                                 4);
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.width = plan.target.width;
  config.output.height = plan.target.height;
  config.output.u.RGBA.rgba = rgba.data();
  config.output.u.RGBA.stride = plan.target.width * 4;
  config.output.u.RGBA.size = rgba.size();

  std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(WebPIDecode(nullptr, 0, &config),
                                                                WebPIDelete);
  if (!decoder) return std::nullopt;
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  for (std::size_t offset = 0; status == VP8_STATUS_SUSPENDED;) {
    if (deadline.passed()) return std::nullopt;
    const std::size_t got = data.copyBytes(offset, chunk.data(), chunk.size());
    if (got == 0) break;
    status = WebPIAppend(decoder.get(), chunk.data(), got);
    offset += got;
  }
  if (status == VP8_STATUS_SUSPENDED) {
    int rows = 0;
    if (WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr) == nullptr || rows <= 0)
      return std::nullopt;
  } else if (status != VP8_STATUS_OK) {
    return std::nullopt;
  }
  decoder.reset();
  return UIImage(plan.target.width, plan.target.height, std::move(rgba));
}

}  // namespace platform::imaging
