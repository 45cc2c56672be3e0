#include "platform/imaging/ImageDecoding.h"

#include "platform/imaging/GifDecoder.h"
#include "platform/imaging/ImageOrientation.h"
#include "platform/imaging/JpegDecoder.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/WebPDecoder.h"

namespace platform::imaging {

namespace {

std::optional<UIImage> decodeStored(const Data& data, const DecodeRequest& request,
                                    const DecodeBudget& budget) {
  if (looksLikeJpeg(data)) return decodeJpeg(data, request, budget);
  if (looksLikePng(data)) return decodePng(data, request, budget);
  if (looksLikeWebP(data)) return decodeWebP(data, request, budget);
  if (looksLikeGif(data)) return decodeGif(data, request, budget);
  return std::nullopt;
}

}  // namespace

// Decoded as stored, and then turned upright: a stored image turned a
// quarter is decoded for the drawn size turned with it.
std::optional<UIImage> decodeImage(const Data& data, const DecodeRequest& request,
                                   const DecodeBudget& budget) {
  const ImageOrientation orientation = orientationOf(data);
  const bool swaps = swapsSides(orientation);
  auto stored = decodeStored(data, swaps ? request.transposed() : request, budget);
  if (!stored) return std::nullopt;
  return orientedUpright(std::move(*stored), orientation);
}

}  // namespace platform::imaging
