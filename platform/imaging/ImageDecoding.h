#pragma once

#include <optional>

#include "platform/foundation/Data.h"
#include "platform/imaging/DecodeBudget.h"
#include "platform/imaging/DecodePlan.h"
#include "platform/imaging/UIImage.h"

namespace platform::imaging {

// The JPEG, PNG, WebP or GIF in `data`, told apart by their first bytes,
// decoded as `request` asks within `budget` and turned upright as its EXIF
// orientation says; nothing when it is none of them or does not decode.
std::optional<UIImage> decodeImage(const Data& data, const DecodeRequest& request,
                                   const DecodeBudget& budget);

}  // namespace platform::imaging
