#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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
  // The part of it that is the sheet's: none, all of it.
  std::optional<Canvas::PixelArea> kept;
};

// The slot's item painted as the sheet has it, at `scale`: `paintItem` paints
// it at the canvas's origin (as paintGalleryItem does) over the wallpaper of
// a window holding all it reads (Canvas::kMaterialReachPoints round the
// frame), of which the part kGalleryItemReach round the frame is kept. Any
// thread may paint a window.
GallerySheetWindow paintGalleryItemWindow(const GallerySheetPlan& plan, const GallerySlot& slot,
                                          int scale, const std::function<void(Canvas&)>& paintItem);

// The item windows of a sheet, one a slot, put as they are painted (on any
// thread) and taken by the bands, which wait for those they reach into.
class GallerySheetWindows {
 public:
  explicit GallerySheetWindows(std::size_t slots) : windows_(slots), ready_(slots, false) {}
  GallerySheetWindows(const GallerySheetWindows&) = delete;
  GallerySheetWindows& operator=(const GallerySheetWindows&) = delete;

  // The slot's window, painted; each slot is put once.
  void put(std::size_t slot, GallerySheetWindow window);
  // No window is to come any more: the bands waiting for one throw `failure`.
  void abandon(std::exception_ptr failure);

 private:
  friend Data encodeGallerySheetInBands(const GalleryContent&, const GallerySheetPlan&,
                                        GallerySheetWindows&,
                                        const std::optional<std::vector<GallerySheetWindow>>&, int);

  std::mutex mutex_;
  std::condition_variable put_;
  std::vector<GallerySheetWindow> windows_;
  std::vector<bool> ready_;
  std::exception_ptr failure_;
};

// A window round each slot's caption with every caption that reaches into it
// drawn, in the plan's order, so the bands draw no text; none where a caption
// comes near an item, which its window would hide.
std::optional<std::vector<GallerySheetWindow>> galleryCaptionWindows(const GalleryContent& content,
                                                                     const GallerySheetPlan& plan,
                                                                     int scale);

// The sheet of the plan as a PNG, made band by band on several threads from
// the wallpaper, the item windows (one for each slot, in the plan's order),
// then the caption windows (or, without them, the captions), each band
// deflated as soon as it is painted: the whole sheet is never held. A band is
// painted once the windows it reaches into are put (the first bands whose
// windows are ready first), and an item window goes once the bands it reaches
// into are painted. Its pixels are renderGalleryPNG's.
Data encodeGallerySheetInBands(const GalleryContent& content, const GallerySheetPlan& plan,
                               GallerySheetWindows& items,
                               const std::optional<std::vector<GallerySheetWindow>>& captions,
                               int scale);

}  // namespace platform
