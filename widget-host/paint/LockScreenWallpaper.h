#pragma once

#include <optional>
#include <string_view>

#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/VibrantTone.h"

namespace platform {

// The wallpapers a page shows its lock screen on: a dark and a light one.
enum class WallpaperAppearance { dark, light };

std::string_view toString(WallpaperAppearance appearance);
// "dark" or "light"; nothing for anything else.
std::optional<WallpaperAppearance> wallpaperAppearanceFromString(std::string_view name);

// Paints the lock screen's wallpaper over a whole screen of `screen` points
// at the canvas's origin: the gradient the page draws (at 200 degrees, its
// middle colour at 55 %).
void paintLockScreenWallpaper(Canvas& canvas, Size screen, WallpaperAppearance appearance);
// The colours of that wallpaper behind `frame`, a place on the screen in points.
BackdropColors lockScreenBackdrop(Size screen, Rect frame, WallpaperAppearance appearance);

}  // namespace platform
