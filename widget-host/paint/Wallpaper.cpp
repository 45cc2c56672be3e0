#include "widget-host/paint/Wallpaper.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {
namespace {

struct Stop {
  double red, green, blue;
};

// Deep blue to plum to a warm dusk, evenly spaced: a dark, varied backdrop for white text.
constexpr std::array<Stop, 3> kStops{{{0x1B, 0x2A, 0x6B}, {0x5B, 0x2A, 0x6E}, {0xC0, 0x6C, 0x5A}}};

std::uint32_t channel(double from, double to, double share) {
  return static_cast<std::uint32_t>(from + (to - from) * share + 0.5);
}

// From the frame's top-leading corner to its bottom-trailing one, each pixel
// shaded from its own place alone, so a part of a sheet painted on its own
// matches the whole.
Canvas::RowShader wallpaperShader(double width, double height) {
  const double length = width * width + height * height;
  return [width, height, length](double x, double y, int count, std::uint32_t* pixels) {
    const double across = y * height;
    for (int i = 0; i < count; ++i) {
      const double t = std::clamp(((x + i) * width + across) / length, 0.0, 1.0);
      const std::size_t segment = t < 0.5 ? 0 : 1;
      const double share = t * 2 - static_cast<double>(segment);
      const Stop& from = kStops[segment];
      const Stop& to = kStops[segment + 1];
      pixels[i] = 0xFF000000u | channel(from.red, to.red, share) << 16 |
                  channel(from.green, to.green, share) << 8 | channel(from.blue, to.blue, share);
    }
  };
}

}  // namespace

void paintWallpaper(Canvas& canvas, Rect frame) { canvas.fillShaded(frame, wallpaperShader); }

void paintWallpaper(Canvas& canvas, Rect frame, CanvasCache& cache) {
  canvas.drawCached(cache, frame, [frame](Canvas& into) { paintWallpaper(into, frame); });
}

}  // namespace platform
