/*
 * Draws the cover, or a gray note placeholder when artworkImage gives nothing, then puts both
 * through the same frame, clip and shadow so they take up the same space.
 */
#include "extension/views/ArtworkTile.h"

#include "extension/views/ArtworkImage.h"

namespace melodrift {

using namespace platform;

std::ostream& operator<<(std::ostream& out, const ArtworkTileStyle& style) {
  return out << "ArtworkTileStyle(side " << style.side << ", cornerRadius " << style.cornerRadius
             << ", placeholderFont " << style.placeholderFont << ")";
}

View artworkTile(const NowPlayingWidgetEntry& entry, const ArtworkTileStyle& style) {
  // A side of 0 would make artworkImage size the cover for the whole widget.
  const auto image = artworkImage(entry, style.side, style.side);
  // Fill keeps the cover's own proportions, so a wide cover overflows the square until the clip
  // below cuts it.
  View content =
      image ? Image::bitmap(*image).resizable().aspectRatio(std::nullopt, ContentMode::fill)
            : RoundedRectangle(style.cornerRadius, RoundedCornerStyle::continuous)
                  .fill(Color::gray().opacity(0.3))
                  .overlay(Image::system("music.note")
                               .font(style.placeholderFont)
                               .foregroundStyle(HierarchicalShapeStyle::secondary),
                           Alignment::center);
  // The shadow comes after the clip, which would otherwise cut it off.
  return ZStack({.alignment = Alignment::center}, {content})
      .frame(style.side, style.side, Alignment::center)
      .clipShape(Shape::roundedRectangle(style.cornerRadius, RoundedCornerStyle::continuous))
      .shadow(Color::black().opacity(0.3), 6, 0, 3);
}

}  // namespace melodrift
