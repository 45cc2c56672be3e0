#pragma once

#include <optional>

#include "platform/foundation/Data.h"
#include "platform/imaging/DecodeBudget.h"
#include "platform/imaging/DecodePlan.h"
#include "platform/imaging/UIImage.h"

namespace platform::imaging {

// True when `data` starts with a GIF signature (87a or 89a).
bool looksLikeGif(const Data& data);

// The first frame of the GIF in `data`, on its logical screen (what the
// frame leaves uncovered is transparent), decoded as `request` asks within
// `budget`; nothing when giflib cannot read it or its screen is absurdly
// large. The frames after the first are not read.
std::optional<UIImage> decodeGif(const Data& data, const DecodeRequest& request,
                                 const DecodeBudget& budget);

}  // namespace platform::imaging
