#pragma once

#include <vector>

#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/RGBAColor.h"

namespace platform {

// What lies behind a lock-screen picture, as far as its tone depends on it:
// its darkest and lightest colours (by luminance) and their average.
struct BackdropColors {
  RGBAColor darkest{0, 0, 0, 1};
  RGBAColor lightest{0, 0, 0, 1};
  RGBAColor average{0, 0, 0, 1};

  // From opaque samples of the backdrop; none (or none opaque) reads as black.
  static BackdropColors of(const std::vector<RGBAColor>& samples);
  // What the canvas holds under `frame` so far.
  static BackdropColors under(const Canvas& canvas, Rect frame);
  bool operator==(const BackdropColors&) const = default;
};

// The contrast a vibrant tone keeps against every colour behind it, at the
// strength it gives a primary text: well above the 4.5:1 that text needs, so
// a secondary text, drawn a little weaker, reaches it too.
constexpr double kVibrantToneContrast = 7;

// The one tone a lock-screen picture is drawn in over that backdrop: light
// over a dark wallpaper, dark over a light one, with a faint cast of the
// wallpaper's own hue and far from saturated.
RGBAColor vibrantTone(const BackdropColors& behind);
// The tone over the dark stand-in wallpaper, where no backdrop is known.
constexpr RGBAColor kToneOverStandInWallpaper{1, 1, 1, 1};

}  // namespace platform
