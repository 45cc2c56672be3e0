#pragma once

#include "platform/foundation/Data.h"
#include "platform/imaging/UIImage.h"

namespace platform::imaging {

// `image` as a baseline JPEG of `quality` (1–100), its alpha dropped; throws
// std::runtime_error when libjpeg fails (out of memory).
Data encodeJpeg(const UIImage& image, int quality);

}  // namespace platform::imaging
