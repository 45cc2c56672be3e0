#pragma once

#include "widget-host/paint/Canvas.h"

namespace platform {

// The lock screen's stand-in wallpaper, a gradient painted over `frame`,
// each pixel from its place in the frame alone (Canvas::fillShaded).
void paintWallpaper(Canvas& canvas, Rect frame);
// The same for pictures painted again: kept in the caller's cache and copied
// while the frame, scale and pixel phase stay the same.
void paintWallpaper(Canvas& canvas, Rect frame, CanvasCache& cache);

// What lies under a lock-screen picture: the stand-in wallpaper, nothing
// (transparent) for a page that shows its own lock screen behind it, or what
// the canvas holds already (a sheet that is the wallpaper).
enum class Backdrop { wallpaper, transparent, painted };

}  // namespace platform
