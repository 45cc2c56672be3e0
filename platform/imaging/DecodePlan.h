#pragma once

#include <ostream>

#include "platform/imaging/AreaResampler.h"

namespace platform::imaging {

// A rectangle of pixels: columns x to x + width - 1, rows y to y + height - 1.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  PixelSize size() const { return {width, height}; }
  bool operator==(const PixelRect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PixelRect& rect);

// What a decode keeps of a source image, and the size that part is shrunk to.
struct DecodePlan {
  PixelRect region;
  PixelSize target;
  bool operator==(const DecodePlan&) const = default;
};

// What a decode is asked for: the whole image within a side, or what a fill
// into `drawn` pixels shows.
struct DecodeRequest {
  enum class Fit { whole, fill };
  Fit fit;
  PixelSize drawn;
  int maxSide;
  // For a fill of a JPEG: keep all the detail of the region as decoded
  // (scaled while decoding only as far as the drawn size allows), longer side
  // at most maxSide, instead of shrinking it to the drawn size: it costs no
  // more time. Other formats, which decode at full size whatever is drawn,
  // shrink to the drawn size all the same, so that what they hold stays small.
  bool keepDecodedDetail = false;

  // The plan for a source of this size (after any scaling while decoding):
  // - whole: all of it, aspect ratio kept, longer side at most maxSide;
  // - fill: its centred part of `drawn`'s aspect ratio (what a fill into a
  //   clipped frame shows), shrunk to `drawn` but never enlarged, longer side
  //   at most maxSide.
  DecodePlan planFor(PixelSize source) const;
  // The same request for an image stored turned a quarter (width and height swapped).
  DecodeRequest transposed() const;
  // The same request shrinking to the drawn size: what scaling while decoding may go by.
  DecodeRequest toDrawnSize() const;
};

}  // namespace platform::imaging
