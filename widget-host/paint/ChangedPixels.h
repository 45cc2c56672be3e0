#pragma once

#include <optional>

#include "widget-host/paint/Canvas.h"

namespace platform {

// A rectangle of device pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle outside which two pictures of one size hold the same
// pixels, its edges on multiples of `grid` pixels (a scale's whole points) as
// far as the picture goes; nothing when they are equal or differ in size.
std::optional<PixelRect> changedPixels(const Canvas& before, const Canvas& after, int grid);

}  // namespace platform
