/*
 * Colour arithmetic on components from 0 to 1. Luminance and contrast work on linearised values
 * and ignore alpha, so a translucent colour has to be composited first; compositing and mixing use
 * the components as stored.
 */
#include "widget-host/paint/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Undoes the sRGB curve, which is straight near black and a power above: 0.5 becomes about 0.214.
double linear(double component) {
  return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const RGBAColor& color) {
  return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(const RGBAColor& first, const RGBAColor& second) {
  const double a = relativeLuminance(first);
  const double b = relativeLuminance(second);
  // The lighter colour goes on top, so the arguments' order does not matter. White and black give
  // 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

RGBAColor composited(const RGBAColor& over, const RGBAColor& under) {
  const double a = std::clamp(over.alpha, 0.0, 1.0);
  return {over.red * a + under.red * (1 - a), over.green * a + under.green * (1 - a),
          over.blue * a + under.blue * (1 - a), 1};
}

RGBAColor mixed(const RGBAColor& from, const RGBAColor& to, double towards) {
  // Not clamped: a share outside 0 to 1 runs past the ends.
  const auto step = [towards](double a, double b) { return a + (b - a) * towards; };
  return {step(from.red, to.red), step(from.green, to.green), step(from.blue, to.blue),
          step(from.alpha, to.alpha)};
}

}  // namespace platform
