#include "widget-host/paint/Wallpaper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace platform {
namespace {

struct Stop {
  double red, green, blue;
};

// Deep blue to plum to a warm dusk, evenly spaced: a dark, varied backdrop for white text.
constexpr std::array<Stop, 3> kStops{{{0x1B, 0x2A, 0x6B}, {0x5B, 0x2A, 0x6E}, {0xC0, 0x6C, 0x5A}}};

// The ramp from the first stop to the last in this many steps: finer than a
// colour level, and a look-up a pixel.
constexpr int kRampSteps = 4096;

std::uint32_t channel(double from, double to, double share) {
  return static_cast<std::uint32_t>(std::lround(from + (to - from) * share));
}

const std::array<std::uint32_t, kRampSteps + 1>& ramp() {
  static const auto colours = [] {
    std::array<std::uint32_t, kRampSteps + 1> made{};
    for (int step = 0; step <= kRampSteps; ++step) {
      const double t = static_cast<double>(step) / kRampSteps;
      const std::size_t segment = t < 0.5 ? 0 : 1;
      const double share = t * 2 - static_cast<double>(segment);
      const Stop& from = kStops[segment];
      const Stop& to = kStops[segment + 1];
      made[step] = 0xFF000000u | channel(from.red, to.red, share) << 16 |
                   channel(from.green, to.green, share) << 8 | channel(from.blue, to.blue, share);
    }
    return made;
  }();
  return colours;
}

// From the frame's top-leading corner to its bottom-trailing one, each pixel
// shaded from its own place alone (never from its neighbour's), so a part of
// a sheet painted on its own matches the whole.
Canvas::RowShader wallpaperShader(double width, double height) {
  const double toSteps = kRampSteps / (width * width + height * height);
  return [width, height, toSteps](double x, double y, int count, std::uint32_t* pixels) {
    const auto& colours = ramp();
    const double across = y * height;
    for (int i = 0; i < count; ++i) {
      const double step = ((x + i) * width + across) * toSteps + 0.5;
      pixels[i] = colours[static_cast<std::size_t>(std::clamp(step, 0.0, double{kRampSteps}))];
    }
  };
}

}  // namespace

void paintWallpaper(Canvas& canvas, Rect frame) { canvas.fillShaded(frame, wallpaperShader); }

void paintWallpaper(Canvas& canvas, Rect frame, CanvasCache& cache) {
  canvas.drawCached(cache, frame, [frame](Canvas& into) { paintWallpaper(into, frame); });
}

}  // namespace platform
