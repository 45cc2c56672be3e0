#pragma once

#include "widget-host/paint/RGBAColor.h"

namespace platform {

// The relative luminance of an opaque sRGB colour (0 black ... 1 white), as
// contrast is measured for legibility.
double relativeLuminance(const RGBAColor& color);
// The contrast ratio of two opaque colours, 1 (none) to 21 (black on white).
double contrastRatio(const RGBAColor& first, const RGBAColor& second);
// `over` composited on the opaque `under`: what the eye sees there.
RGBAColor composited(const RGBAColor& over, const RGBAColor& under);
// The share `towards` of the way from `from` to `to`, component by component, alpha included.
RGBAColor mixed(const RGBAColor& from, const RGBAColor& to, double towards);

}  // namespace platform
