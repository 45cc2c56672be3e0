#pragma once

#include "widget-host/paint/Canvas.h"

namespace platform {

// The lock screen's stand-in wallpaper, painted over `frame`.
void paintWallpaper(Canvas& canvas, Rect frame);
// Paints the wallpaper of a whole canvas of that size and scale ahead of its
// first picture, on any thread: paintWallpaper over such a canvas is then a copy.
void prepareWallpaper(Size canvasSize, int scale) noexcept;

// What lies under a lock-screen picture: the stand-in wallpaper, or nothing
// (transparent) for a page that shows its own lock screen behind it.
enum class Backdrop { wallpaper, transparent };

}  // namespace platform
