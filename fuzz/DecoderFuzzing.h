#pragma once

// One decoder fed any bytes, decoded whole and for a fill: a bitmap within its
// bounds or nothing, without a crash or a leak.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/imaging/DecodePlan.h"
#include "platform/imaging/UIImage.h"

namespace fuzzing {

inline void checkWithin(const std::optional<platform::UIImage>& image, int maxSide) {
  if (image && (image->width() <= 0 || image->height() <= 0 || image->width() > maxSide ||
                image->height() > maxSide)) {
    std::abort();
  }
}

template <typename Decode>
void decodeWholeAndFilled(Decode decode, const std::uint8_t* bytes, std::size_t size) {
  using platform::imaging::DecodeRequest;
  const platform::Data data(std::vector<std::uint8_t>(bytes, bytes + size));
  constexpr int kSide = platform::UIImage::kMaxDecodedSide;
  checkWithin(decode(data, {DecodeRequest::Fit::whole, {}, kSide}, {}), kSide);
  checkWithin(decode(data, {DecodeRequest::Fit::fill, {90, 40}, kSide}, {}), 90);
}

}  // namespace fuzzing
