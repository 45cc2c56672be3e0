#pragma once

#include <optional>

#include "platform/foundation/Data.h"
#include "platform/imaging/DecodeBudget.h"
#include "platform/imaging/DecodePlan.h"
#include "platform/imaging/UIImage.h"

namespace platform::imaging {

// True when `data` starts with a RIFF header of the WebP form.
bool looksLikeWebP(const Data& data);

// The still WebP (lossy or lossless) in `data` decoded as `request` asks,
// as stored, cropped and scaled by libwebp itself while decoding, within
// `budget`; nothing when libwebp cannot read it, it is animated, or its
// header claims an absurd size.
std::optional<UIImage> decodeWebP(const Data& data, const DecodeRequest& request,
                                  const DecodeBudget& budget);

}  // namespace platform::imaging
