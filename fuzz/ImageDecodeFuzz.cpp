// Any artwork bytes: `UIImage::fromData` gives a bitmap within its bounds or
// nothing, without a crash or a leak.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/imaging/UIImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const auto image =
      platform::UIImage::fromData(platform::Data(std::vector<std::uint8_t>(bytes, bytes + size)));
  if (!image) return 0;
  const bool withinBounds =
      image->width() > 0 && image->height() > 0 &&
      image->width() <= platform::UIImage::kMaxDecodedSide &&
      image->height() <= platform::UIImage::kMaxDecodedSide &&
      image->rgba().size() ==
          static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height()) * 4;
  if (!withinBounds) std::abort();
  return 0;
}
