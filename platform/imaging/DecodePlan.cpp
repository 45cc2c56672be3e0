/*
 * Works out which rectangle of a source image to keep and what size to shrink it to. `planFor`
 * takes either the whole image or, for a fill, a centred cut in the drawn shape, and limits the
 * target's longer side to `maxSide` in each case. It does arithmetic on sizes only and touches no
 * pixels.
 */
#include "platform/imaging/DecodePlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::imaging {

std::ostream& operator<<(std::ostream& out, const PixelRect& rect) {
  return out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
}

namespace {

// The centred part of `source` with the aspect ratio of `drawn`.
PixelRect centredRegion(PixelSize source, PixelSize drawn) {
  // Cross products compare the two aspect ratios without dividing. For a 400x300 source drawn at
  // 100x100, 40000 > 30000 means it is too wide: the kept width is (300 * 100 + 50) / 100 = 300,
  // starting at x = 50.
  const std::int64_t across = static_cast<std::int64_t>(source.width) * drawn.height;
  const std::int64_t down = static_cast<std::int64_t>(source.height) * drawn.width;
  PixelSize kept = source;
  if (across > down) {
    kept.width = static_cast<int>(std::clamp<std::int64_t>(
        (static_cast<std::int64_t>(source.height) * drawn.width + drawn.height / 2) / drawn.height,
        1, source.width));
  } else if (down > across) {
    kept.height = static_cast<int>(std::clamp<std::int64_t>(
        (static_cast<std::int64_t>(source.width) * drawn.height + drawn.width / 2) / drawn.width, 1,
        source.height));
  }
  return {(source.width - kept.width) / 2, (source.height - kept.height) / 2, kept.width,
          kept.height};
}

// `size` shrunk, aspect ratio kept, so that it covers `bound` no more than it
// must: never enlarged.
PixelSize shrunkTo(PixelSize size, PixelSize bound) {
  const double scale = std::max(static_cast<double>(bound.width) / size.width,
                                static_cast<double>(bound.height) / size.height);
  if (scale >= 1) return size;
  const auto scaled = [&](int side) {
    return std::clamp(static_cast<int>(std::ceil(side * scale - 1e-9)), 1, side);
  };
  return {scaled(size.width), scaled(size.height)};
}

}  // namespace

DecodePlan DecodeRequest::planFor(PixelSize source) const {
  // At least 1 on each side, because `centredRegion` divides by both.
  const PixelSize bound{std::max(1, drawn.width), std::max(1, drawn.height)};
  if (fit == Fit::whole) {
    return {{0, 0, source.width, source.height}, fitWithin(source, maxSide)};
  }
  const PixelRect region = centredRegion(source, bound);
  if (keepDecodedDetail) return {region, fitWithin(region.size(), maxSide)};
  // A region at least as large as the frame on both sides shrinks to exactly the frame: 300x300
  // for a 100x100 frame becomes 100x100.
  const bool covers = region.width >= bound.width && region.height >= bound.height;
  return {region, fitWithin(covers ? bound : shrunkTo(region.size(), bound), maxSide)};
}

// `maxSide` limits whichever side is longer, so it needs no swapping.
DecodeRequest DecodeRequest::transposed() const {
  return {fit, {drawn.height, drawn.width}, maxSide, keepDecodedDetail};
}

DecodeRequest DecodeRequest::toDrawnSize() const { return {fit, drawn, maxSide, false}; }

}  // namespace platform::imaging
