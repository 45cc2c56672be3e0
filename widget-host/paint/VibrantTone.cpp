#include "widget-host/paint/VibrantTone.h"

#include <algorithm>
#include <cmath>

#include "widget-host/paint/ColorContrast.h"

namespace platform {
namespace {

// The tone starts this close to white (or black) from a grey of the
// wallpaper's cast, and moves further until it has its contrast.
constexpr double kToneStart = 0.85;
constexpr double kToneStep = 0.025;
// How much of the wallpaper's own colour the cast keeps, against a grey of its luminance.
constexpr double kCastShare = 0.2;

constexpr RGBAColor kWhite{1, 1, 1, 1};
constexpr RGBAColor kBlack{0, 0, 0, 1};

// The tone from `cast` towards `end`, as far as it takes to reach the contrast
// against `worst`, or all the way.
RGBAColor toneTowards(const RGBAColor& cast, const RGBAColor& end, const RGBAColor& worst) {
  const auto steps = static_cast<int>(std::ceil((1 - kToneStart) / kToneStep));
  for (int step = 0; step < steps; ++step) {
    const RGBAColor tone = mixed(cast, end, kToneStart + step * kToneStep);
    if (contrastRatio(tone, worst) >= kVibrantToneContrast) return tone;
  }
  return end;
}

}  // namespace

BackdropColors BackdropColors::of(const std::vector<RGBAColor>& samples) {
  BackdropColors colors;
  double darkest = 2, lightest = -1, red = 0, green = 0, blue = 0;
  int counted = 0;
  for (const RGBAColor& sample : samples) {
    if (sample.alpha < 1) continue;
    const double luminance = relativeLuminance(sample);
    if (luminance < darkest) darkest = luminance, colors.darkest = sample;
    if (luminance > lightest) lightest = luminance, colors.lightest = sample;
    red += sample.red, green += sample.green, blue += sample.blue;
    ++counted;
  }
  if (counted > 0) colors.average = RGBAColor{red / counted, green / counted, blue / counted, 1};
  return colors;
}

BackdropColors BackdropColors::under(const Canvas& canvas, Rect frame) {
  // A grid this fine finds a gradient's ends; a wallpaper has no finer detail that matters.
  constexpr int kSamplesAcross = 16;
  return of(canvas.sampledColors(frame, kSamplesAcross));
}

RGBAColor vibrantTone(const BackdropColors& behind) {
  const double grey = relativeLuminance(behind.average);
  // A grey of the same luminance, in sRGB components, with a little of the colour back.
  const double level = grey <= 0.0031308 ? grey * 12.92 : 1.055 * std::pow(grey, 1 / 2.4) - 0.055;
  const RGBAColor cast = mixed(RGBAColor{level, level, level, 1}, behind.average, kCastShare);
  const RGBAColor light = toneTowards(cast, kWhite, behind.lightest);
  const RGBAColor dark = toneTowards(cast, kBlack, behind.darkest);
  // Whichever reads better against the colour behind it that suits it least.
  return std::min(contrastRatio(light, behind.lightest), contrastRatio(light, behind.darkest)) >=
                 std::min(contrastRatio(dark, behind.lightest), contrastRatio(dark, behind.darkest))
             ? light
             : dark;
}

}  // namespace platform
