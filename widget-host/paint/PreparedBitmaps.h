#pragma once

#include <map>
#include <memory>
#include <utility>

#include "widget-host/layout/LayoutTree.h"
#include "widget-host/paint/Canvas.h"

namespace platform {

// The bitmaps a laid-out tree shows, each made ready to draw once.
class PreparedBitmaps {
 public:
  explicit PreparedBitmaps(const LayoutTree& tree);

  // The prepared image of one of the tree's bitmaps; null for any other.
  const CanvasImage* find(const primitive::BitmapImage& bitmap) const;

 private:
  void prepare(const LayoutBox& box);

  // Each entry keeps its decoded bitmap alive, so the key is never reused.
  std::map<const DecodedBitmap*, std::pair<std::shared_ptr<const DecodedBitmap>, CanvasImage>>
      images_;
};

}  // namespace platform
