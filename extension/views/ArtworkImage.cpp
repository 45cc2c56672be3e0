#include "extension/views/ArtworkImage.h"

namespace melodrift {

std::optional<platform::UIImage> artworkImage(const NowPlayingWidgetEntry& entry) {
  // Decoded on every build: the entry owns only bytes, and no view keeps state.
  if (!entry.artworkData()) return std::nullopt;
  return platform::UIImage::fromData(*entry.artworkData());
}

}  // namespace melodrift
