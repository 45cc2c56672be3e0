#pragma once

#include <optional>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/imaging/UIImage.h"

namespace melodrift {

// The entry's cover art decoded afresh, or nothing when absent or not an image.
std::optional<platform::UIImage> artworkImage(const NowPlayingWidgetEntry& entry);

}  // namespace melodrift
