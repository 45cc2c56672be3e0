/*
 * Walks the layout tree depth-first at construction, converting its bitmaps into a map keyed by
 * address, which lookups then only read.
 */
#include "widget-host/paint/PreparedBitmaps.h"

namespace platform {

PreparedBitmaps::PreparedBitmaps(const LayoutTree& tree) { prepare(tree.root); }

void PreparedBitmaps::prepare(const LayoutBox& box) {
  if (const auto* image = box.as<primitive::BitmapImage>(); image && image->bitmap) {
    // Checked first because emplace's arguments would convert a shared bitmap again even with its
    // key present.
    if (!images_.contains(image->bitmap.get())) {
      images_.emplace(image->bitmap.get(), std::pair(image->bitmap, CanvasImage(image->pixels())));
    }
  }
  for (const LayoutBox& child : box.children) prepare(child);
}

// The result points into the map, so it must not outlive this object.
const CanvasImage* PreparedBitmaps::find(const primitive::BitmapImage& bitmap) const {
  const auto found = images_.find(bitmap.bitmap.get());
  return found == images_.end() ? nullptr : &found->second.second;
}

}  // namespace platform
