#pragma once

#include <optional>

#include "platform/foundation/Data.h"
#include "platform/imaging/AreaResampler.h"
#include "platform/imaging/DecodeBudget.h"
#include "platform/imaging/DecodePlan.h"
#include "platform/imaging/UIImage.h"

namespace platform::imaging {

// True when `data` starts with a JPEG start-of-image marker.
bool looksLikeJpeg(const Data& data);

// The JPEG in `data` decoded as `request` asks, as stored (its orientation
// tag is the caller's), within `budget`; nothing when libjpeg-turbo cannot
// read it or its header claims an absurd size. The bytes are read in pieces.
std::optional<UIImage> decodeJpeg(const Data& data, const DecodeRequest& request,
                                  const DecodeBudget& budget);

}  // namespace platform::imaging
