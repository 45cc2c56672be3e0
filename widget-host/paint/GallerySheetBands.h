#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Data.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/GallerySheet.h"

namespace platform {

// The sheet's pixels round one item: its frame and kGalleryItemReach round
// it, out to whole points, over the wallpaper, and the item once painted.
struct GalleryItemWindow {
  // Its top-left and size in points of the sheet (whole), its top-left in device pixels.
  Point origin;
  Size size;
  int x = 0;
  int y = 0;
  std::unique_ptr<Canvas> pixels;
};

// A window for each slot of the plan, in its order, at `scale`, holding the
// wallpaper under it.
std::vector<GalleryItemWindow> galleryItemWindows(const GallerySheetPlan& plan, int scale);

// Paints the slot's item over its window, by `paintItem` at the canvas's
// origin (as paintGalleryItem does). Any thread may paint a window of its own.
void paintGalleryItemWindow(GalleryItemWindow& window, const GallerySlot& slot,
                            const std::function<void(Canvas&)>& paintItem);

// The sheet of the plan as a PNG, made band by band on several threads from
// the wallpaper, the painted windows (one for each slot, in the plan's order)
// and the captions, each band deflated as soon as it is painted: the whole sheet is
// never held, and each window goes once the bands below it are painted. Its
// pixels are renderGalleryPNG's.
Data encodeGallerySheetInBands(const GalleryContent& content, const GallerySheetPlan& plan,
                               std::vector<GalleryItemWindow> windows, int scale);

}  // namespace platform
