#include "widget-host/paint/Wallpaper.h"

#include <exception>

namespace platform {
namespace {

// A gradient is slow to fill, and pictures of one size share their wallpaper.
CanvasCache& wallpaperCache() {
  static CanvasCache cache;
  return cache;
}

std::function<void(Canvas&)> wallpaperPainter(Rect frame) {
  return [frame](Canvas& into) {
    // Deep blue to plum to a warm dusk: a dark, varied backdrop for white text.
    into.fillLinearGradient(
        CanvasShape::rectangle(frame), UnitPoint::topLeading(), UnitPoint::bottomTrailing(),
        {RGBAColor::fromBytes(0x1B, 0x2A, 0x6B), RGBAColor::fromBytes(0x5B, 0x2A, 0x6E),
         RGBAColor::fromBytes(0xC0, 0x6C, 0x5A)});
  };
}

}  // namespace

void paintWallpaper(Canvas& canvas, Rect frame) {
  canvas.drawCached(wallpaperCache(), frame, wallpaperPainter(frame));
}

void prepareWallpaper(Size canvasSize, int scale) noexcept {
  try {
    // Its pixels are never touched, so it costs no memory.
    Canvas untouched(canvasSize, scale);
    const Rect whole{{0, 0}, canvasSize};
    untouched.prepareCached(wallpaperCache(), whole, wallpaperPainter(whole));
  } catch (const std::exception&) {
    // Nothing is lost: the first paintWallpaper paints it, and meets the same fault.
  }
}

}  // namespace platform
