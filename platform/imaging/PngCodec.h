#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/foundation/Data.h"
#include "platform/imaging/AreaResampler.h"
#include "platform/imaging/DecodeBudget.h"
#include "platform/imaging/DecodePlan.h"
#include "platform/imaging/UIImage.h"

namespace platform::imaging {

// True when `data` starts with the PNG signature.
bool looksLikePng(const Data& data);

// The PNG in `data` decoded as `request` asks, as stored, within `budget`;
// nothing when libpng rejects it or its header claims an absurd size. The
// bytes are read in pieces.
std::optional<UIImage> decodePng(const Data& data, const DecodeRequest& request,
                                 const DecodeBudget& budget);

// `image` as a non-interlaced 8-bit RGBA PNG; throws std::runtime_error when
// libpng fails (out of memory).
Data encodePng(const UIImage& image);

// The one filter every row is written with: Sub for bitmaps (what archived
// views have always carried), Up for pictures (faster and smaller on them).
enum class PngRowFilter { sub, up };

// A PNG of pixels handed over a row at a time: `row(y)` gives row y as
// width × 4 bytes of straight RGBA, valid until the next call.
Data encodePngRows(int width, int height, PngRowFilter filter,
                   const std::function<const std::uint8_t*(int y)>& row);

}  // namespace platform::imaging
