// Any WebP bytes, decoded whole and for a fill: a bitmap within its bounds
// or nothing, without a crash or a leak.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/imaging/WebPDecoder.h"

namespace {

void check(const std::optional<platform::UIImage>& image, int maxSide) {
  if (image && (image->width() <= 0 || image->height() <= 0 || image->width() > maxSide ||
                image->height() > maxSide)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using platform::imaging::DecodeRequest;
  const platform::Data data(std::vector<std::uint8_t>(bytes, bytes + size));
  constexpr int kSide = platform::UIImage::kMaxDecodedSide;
  check(platform::imaging::decodeWebP(data, {DecodeRequest::Fit::whole, {}, kSide}, {}), kSide);
  check(platform::imaging::decodeWebP(data, {DecodeRequest::Fit::fill, {90, 40}, kSide}, {}), 90);
  return 0;
}
