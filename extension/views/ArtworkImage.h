#pragma once

#include <optional>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/imaging/UIImage.h"

namespace melodrift {

// The entry's cover art, decoded once per entry, for filling `drawnWidth` × `drawnHeight`
// points at the rendering environment's scale, or nothing when absent or not
// an image. Without a size (0), it fills the widget as the host gave it.
std::optional<platform::UIImage> artworkImage(const NowPlayingWidgetEntry& entry,
                                              double drawnWidth = 0, double drawnHeight = 0);

}  // namespace melodrift
