#include "widget-host/paint/RenderingMode.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/Styles.h"
#include "widget-host/paint/ColorContrast.h"
#include "widget-host/paint/ColorPalette.h"

namespace platform {
namespace {

// Vibrant levels: a pixel's strength is its luminance times its alpha, the
// alpha first raised by this (at most full), so that a secondary text (0.6 of
// the foreground) keeps 0.9 of the tone and still reads at 4.5:1 on a light
// wallpaper, while a progress track (0.2) stays well below its fill, and an
// opaque emoji keeps the shading of its luminance.
constexpr double kVibrantAlphaGain = 1.5;
// Tinted: the darkest shade is this share of the accent, the lightest this
// far from the accent towards white.
constexpr double kTintedShadowShare = 0.18;
constexpr double kTintedHighlightTowardsWhite = 0.7;

// The luma of straight 8-bit components, 0...1.
double luma(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 255.0;
}

std::uint32_t byte(double value) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

std::uint32_t premultiplied(const RGBAColor& color, double alpha) {
  const double a = std::clamp(alpha, 0.0, 1.0);
  return byte(a) << 24 | byte(color.red * a) << 16 | byte(color.green * a) << 8 |
         byte(color.blue * a);
}

// Each pixel's straight components, passed to `recolour`, which returns it premultiplied.
template <typename Recolour>
void eachPixel(std::uint32_t* row, int width, Recolour recolour) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t value = row[x];
    const std::uint32_t a = value >> 24;
    if (a == 0) continue;
    const auto straight = [a](std::uint32_t c) {
      return std::min<std::uint32_t>(255, c * 255 / a);
    };
    row[x] = recolour(straight((value >> 16) & 0xFF), straight((value >> 8) & 0xFF),
                      straight(value & 0xFF), a / 255.0);
  }
}

}  // namespace

std::string_view toString(RenderingMode mode) {
  switch (mode) {
    case RenderingMode::fullColor:
      return "fullColor";
    case RenderingMode::vibrant:
      return "vibrant";
    case RenderingMode::tinted:
      return "tinted";
  }
  return "fullColor";
}

std::optional<RenderingMode> renderingModeFromString(std::string_view name) {
  for (const RenderingMode mode :
       {RenderingMode::fullColor, RenderingMode::vibrant, RenderingMode::tinted}) {
    if (toString(mode) == name) return mode;
  }
  return std::nullopt;
}

std::string_view renderingModeNames() { return "fullColor, vibrant, tinted"; }

RenderingMode defaultRenderingMode(const FamilyGeometry& geometry) {
  return geometry.isAccessory ? RenderingMode::vibrant : RenderingMode::fullColor;
}

ModeColors ModeColors::tinted() { return tinted(ColorPalette::resolve(Color::accentColor())); }

void recolourRow(const ModeColors& colors, std::uint32_t* row, int width) {
  switch (colors.mode) {
    case RenderingMode::fullColor:
      return;
    case RenderingMode::vibrant: {
      const RGBAColor tone = colors.color;
      return eachPixel(
          row, width, [&tone](std::uint32_t r, std::uint32_t g, std::uint32_t b, double alpha) {
            const double level = std::min(1.0, alpha * kVibrantAlphaGain) * luma(r, g, b);
            return premultiplied(tone, level * tone.alpha);
          });
    }
    case RenderingMode::tinted: {
      const RGBAColor accent{colors.color.red, colors.color.green, colors.color.blue, 1};
      const RGBAColor shadow = mixed(RGBAColor{0, 0, 0, 1}, accent, kTintedShadowShare);
      const RGBAColor highlight =
          mixed(accent, RGBAColor{1, 1, 1, 1}, kTintedHighlightTowardsWhite);
      return eachPixel(row, width,
                       [&](std::uint32_t r, std::uint32_t g, std::uint32_t b, double alpha) {
                         return premultiplied(mixed(shadow, highlight, luma(r, g, b)), alpha);
                       });
    }
  }
}

}  // namespace platform
