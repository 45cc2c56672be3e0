#include "widget-host/paint/Wallpaper.h"

namespace platform {
namespace {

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

void paintWallpaper(Canvas& canvas, Rect frame) { wallpaperPainter(frame)(canvas); }

void paintWallpaper(Canvas& canvas, Rect frame, CanvasCache& cache) {
  canvas.drawCached(cache, frame, wallpaperPainter(frame));
}

}  // namespace platform
