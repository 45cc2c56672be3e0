#pragma once

#include <ostream>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/View.h"

namespace melodrift {

// Side and corner radius in points; the font sizes the placeholder's note symbol.
struct ArtworkTileStyle {
  double side;
  double cornerRadius;
  platform::Font placeholderFont;
  bool operator==(const ArtworkTileStyle&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ArtworkTileStyle& style);

// A square, rounded, shadowed tile of the cover art, or a gray placeholder without one.
platform::View artworkTile(const NowPlayingWidgetEntry& entry, const ArtworkTileStyle& style);

}  // namespace melodrift
