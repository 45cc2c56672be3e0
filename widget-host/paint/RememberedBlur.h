#pragma once

#include "widget-host/paint/BoxBlur.h"

namespace platform {

// gaussianBoxBlur for buffers that come back unchanged, as a shadow's mask
// does: the cover's tile casts the same shadow in every picture of a widget,
// second after second. The last few buffers blurred are kept with their
// results, and a buffer of the same size, pixels, sigma and edge as one of
// them gets that result copied in instead of being blurred again. As the blur
// itself, it reads and writes the buffer's pixels alone, never what lies
// between its rows. Safe to call from several threads.
void rememberedGaussianBoxBlur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge);

}  // namespace platform
