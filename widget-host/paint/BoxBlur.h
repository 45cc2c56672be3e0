#pragma once

#include <cstdint>

namespace platform {

// What a blur reads beyond the edges of the buffer.
enum class BlurEdge {
  transparent,  // zeros: a shadow fades out at the border
  clamp,        // the edge pixel repeated: a backdrop keeps its colour
};

// A pixel buffer blurred in place: `bytesPerPixel` interleaved 8-bit channels
// (1 for A8, 4 for ARGB32), rows `stride` bytes apart.
struct BlurBuffer {
  std::uint8_t* pixels;
  int width;
  int height;
  int stride;
  int bytesPerPixel;
};

// Blurs every channel with three successive box blurs whose widths are chosen
// so that together they approximate a Gaussian of `sigmaPixels`.
void gaussianBoxBlur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge);
// How many pixels that blur carries a value: beyond this distance from every
// non-zero pixel, a transparent-edged blur leaves zeros.
int gaussianBoxBlurReach(double sigmaPixels);

}  // namespace platform
