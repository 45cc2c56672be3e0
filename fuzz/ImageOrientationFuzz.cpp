// Any JPEG, WebP or PNG bytes: the orientation read from their EXIF data is one
// of the eight, and turning an image by it keeps its pixels, without a
// crash or a leak.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/imaging/ImageOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace platform::imaging;
  const platform::Data data(std::vector<std::uint8_t>(bytes, bytes + size));
  const ImageOrientation orientation = orientationOf(data);
  const int value = static_cast<int>(orientation);
  if (value < 1 || value > 8) std::abort();
  const platform::UIImage turned =
      orientedUpright(platform::UIImage(3, 2, std::vector<std::uint8_t>(24, 7)), orientation);
  if (turned.rgba().size() != 24 || turned.width() != (swapsSides(orientation) ? 2 : 3))
    std::abort();
  return 0;
}
