// Any Gif bytes, decoded whole and for a fill: a bitmap within its bounds
// or nothing, without a crash or a leak.
#include <cstdint>

#include "fuzz/DecoderFuzzing.h"
#include "platform/imaging/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  fuzzing::decodeWholeAndFilled(platform::imaging::decodeGif, bytes, size);
  return 0;
}
