#include "widget-host/paint/LockScreenWallpaper.h"

#include <cmath>
#include <numbers>

namespace platform {
namespace {

// The page's lock screens draw the same gradients in their style sheet.
constexpr double kGradientDegrees = 200;
constexpr double kMiddleStop = 0.55;

std::vector<RGBAColor> gradientColors(WallpaperAppearance appearance) {
  if (appearance == WallpaperAppearance::light) {
    return {RGBAColor::fromBytes(0x6F, 0x9F, 0xD8), RGBAColor::fromBytes(0x9C, 0xC3, 0xE6),
            RGBAColor::fromBytes(0xF0, 0xC8, 0xA8)};
  }
  return {RGBAColor::fromBytes(0x0F, 0x22, 0x38), RGBAColor::fromBytes(0x3D, 0x5A, 0x80),
          RGBAColor::fromBytes(0x7E, 0xA6, 0xC4)};
}

}  // namespace

std::string_view toString(WallpaperAppearance appearance) {
  return appearance == WallpaperAppearance::light ? "light" : "dark";
}

std::optional<WallpaperAppearance> wallpaperAppearanceFromString(std::string_view name) {
  if (name == "dark") return WallpaperAppearance::dark;
  if (name == "light") return WallpaperAppearance::light;
  return std::nullopt;
}

void paintLockScreenWallpaper(Canvas& canvas, Size screen, WallpaperAppearance appearance) {
  // As a style sheet's angle: 0 degrees points up, clockwise; the gradient's
  // line runs through the centre, as long as the box's corners reach along it.
  const double angle = kGradientDegrees * std::numbers::pi / 180;
  const double dx = std::sin(angle);
  const double dy = -std::cos(angle);
  const double length = std::fabs(screen.width * dx) + std::fabs(screen.height * dy);
  const UnitPoint start{0.5 - dx * length / 2 / screen.width,
                        0.5 - dy * length / 2 / screen.height};
  const UnitPoint end{0.5 + dx * length / 2 / screen.width, 0.5 + dy * length / 2 / screen.height};
  canvas.fillLinearGradient(CanvasShape::rectangle(Rect{{0, 0}, screen}), start, end,
                            gradientColors(appearance), {0, kMiddleStop, 1});
}

BackdropColors lockScreenBackdrop(Size screen, Rect frame, WallpaperAppearance appearance) {
  // The gradient has no detail a coarse screen misses.
  Canvas canvas(screen, Canvas::kMinimumScale);
  paintLockScreenWallpaper(canvas, screen, appearance);
  return BackdropColors::under(canvas, frame);
}

}  // namespace platform
