#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Data.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/GallerySheet.h"

namespace platform {

// The sheet's pixels in one rectangle of whole points: the wallpaper, and
// what is painted over it there (an item, or captions).
struct GallerySheetWindow {
  // Its top-left and size in points of the sheet (whole), its top-left in device pixels.
  Point origin;
  Size size;
  int x = 0;
  int y = 0;
  std::unique_ptr<Canvas> pixels;
};

// The slot's item painted as the sheet has it, on a window round its frame
// (kGalleryItemReach round it) at `scale`: `paintItem` paints it at the
// canvas's origin (as paintGalleryItem does) over the wallpaper of a larger
// window, holding all it reads (Canvas::kMaterialReachPoints round the
// frame), which is then cut. Any thread may paint a window.
GallerySheetWindow paintGalleryItemWindow(const GallerySheetPlan& plan, const GallerySlot& slot,
                                          int scale, const std::function<void(Canvas&)>& paintItem);

// A window round each slot's caption with every caption that reaches into it
// drawn, in the plan's order, so the bands draw no text; none where a caption
// comes near an item, which its window would hide.
std::optional<std::vector<GallerySheetWindow>> galleryCaptionWindows(const GalleryContent& content,
                                                                     const GallerySheetPlan& plan,
                                                                     int scale);

// The sheet of the plan as a PNG, made band by band on several threads from
// the wallpaper, the painted item windows (one for each slot, in the plan's
// order), then the caption windows (or, without them, the captions), each
// band deflated as soon as it is painted: the whole sheet is never held, and
// each item window goes once the bands below it are painted. Its pixels are
// renderGalleryPNG's.
Data encodeGallerySheetInBands(const GalleryContent& content, const GallerySheetPlan& plan,
                               std::vector<GallerySheetWindow> items,
                               const std::optional<std::vector<GallerySheetWindow>>& captions,
                               int scale);

}  // namespace platform
