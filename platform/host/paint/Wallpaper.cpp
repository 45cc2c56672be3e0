#include "platform/host/paint/Wallpaper.h"

namespace platform {

void paintWallpaper(Canvas& canvas, Rect frame) {
  // A gradient is slow to fill, and pictures of one size share their wallpaper.
  static CanvasCache cache;
  canvas.drawCached(cache, frame, [frame](Canvas& into) {
    // Deep blue to plum to a warm dusk: a dark, varied backdrop for white text.
    into.fillLinearGradient(
        CanvasShape::rectangle(frame), UnitPoint::topLeading(), UnitPoint::bottomTrailing(),
        {RGBAColor::fromBytes(0x1B, 0x2A, 0x6B), RGBAColor::fromBytes(0x5B, 0x2A, 0x6E),
         RGBAColor::fromBytes(0xC0, 0x6C, 0x5A)});
  });
}

}  // namespace platform
