#pragma once

#include <optional>

#include "platform/foundation/Data.h"
#include "platform/imaging/DecodeBudget.h"
#include "platform/imaging/UIImage.h"

namespace platform::imaging {

// True when `data` starts with the PNG signature.
bool looksLikePng(const Data& data);

// The PNG in `data` decoded within the pixel budget and the time of `budget`,
// or nothing when libpng rejects it or its header claims an absurd size.
std::optional<UIImage> decodePng(const Data& data, const DecodeBudget& budget);

// `image` as a non-interlaced 8-bit RGBA PNG; throws std::runtime_error when
// libpng fails (out of memory).
Data encodePng(const UIImage& image);

}  // namespace platform::imaging
