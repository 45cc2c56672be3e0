/*
 * Approximates a Gaussian blur in place by running three box blurs in succession over each
 * channel, rows before columns. boxRadii turns sigma into three half-widths, and blurLine does one
 * pass along a row or a column, which differ for it only in the byte step and count. The passes
 * share one scratch buffer.
 */
#include "platform/host/BoxBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// Half-widths of three boxes whose succession has variance sigma² (after
// Kovesi, "Fast almost-Gaussian filtering").
std::array<int, 3> boxRadii(double sigma) {
  constexpr int kPasses = 3;
  const double ideal = std::sqrt(12.0 * sigma * sigma / kPasses + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  // Widths stay odd so that a box centres on its sample. For sigma 2, ideal is about 4.12, so
  // lower is 3 and upper 5; m is 1.5, rounded to 2, and the radii are 1, 1, 2.
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = (12.0 * sigma * sigma - kPasses * lower * lower - 4.0 * kPasses * lower -
                    3.0 * kPasses) /
                   (-4.0 * lower - 4.0);
  const int lowerCount = static_cast<int>(std::lround(m));
  std::array<int, 3> radii{};
  for (int i = 0; i < kPasses; ++i) radii[i] = ((i < lowerCount ? lower : upper) - 1) / 2;
  return radii;
}

// One box pass along a line of `count` samples `step` bytes apart.
void blurLine(std::uint8_t* first, int count, int step, int radius, BlurEdge edge,
              std::vector<std::uint8_t>& scratch) {
  scratch.resize(count);
  // The window still needs samples that the loop below has already overwritten, so it reads from a
  // copy.
  for (int i = 0; i < count; ++i) scratch[i] = first[static_cast<std::ptrdiff_t>(i) * step];
  auto sample = [&](int i) -> int {
    if (i < 0 || i >= count) {
      if (edge == BlurEdge::transparent) return 0;
      i = std::clamp(i, 0, count - 1);
    }
    return scratch[i];
  };
  const int width = 2 * radius + 1;
  int sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += sample(i);
  for (int i = 0; i < count; ++i) {
    // Adding width / 2 rounds to nearest. The window then slides by one sample, so the cost does
    // not grow with the radius.
    first[static_cast<std::ptrdiff_t>(i) * step] = static_cast<std::uint8_t>((sum + width / 2) / width);
    sum += sample(i + radius + 1) - sample(i - radius);
  }
}

}  // namespace

void gaussianBoxBlur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge) {
  // Written as a negation so that NaN returns here too.
  if (!(sigmaPixels > 0) || buffer.width <= 0 || buffer.height <= 0) return;
  std::vector<std::uint8_t> scratch;
  for (int radius : boxRadii(sigmaPixels)) {
    if (radius <= 0) continue;
    for (int channel = 0; channel < buffer.bytesPerPixel; ++channel) {
      for (int y = 0; y < buffer.height; ++y) {
        blurLine(buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride + channel,
                 buffer.width, buffer.bytesPerPixel, radius, edge, scratch);
      }
      for (int x = 0; x < buffer.width; ++x) {
        blurLine(buffer.pixels + static_cast<std::ptrdiff_t>(x) * buffer.bytesPerPixel + channel,
                 buffer.height, buffer.stride, radius, edge, scratch);
      }
    }
  }
}

}  // namespace platform
