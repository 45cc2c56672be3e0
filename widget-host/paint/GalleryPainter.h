#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/paint/WidgetPicture.h"

namespace platform {

// A gallery sheet painted on a thread of its own, for a process that paints
// one: the sheet is made with its wallpaper at once, each widget is painted
// once ahead onto a scratch canvas as soon as it is laid out (so its fonts,
// glyphs, scaled cover and shadows are ready on that thread while the next
// is asked for and laid out), and the sheet is painted whole when its content
// is complete. The picture is renderGalleryPNG's, pixel for pixel.
class GalleryPainter {
 public:
  // For a sheet of the size gallerySheetSize gives the widgets and controls
  // to come, showing `moment`.
  GalleryPainter(Size sheetSize, int scale, Date moment, const DeviceGeometry& device);
  // Stops painting ahead; a picture asked for is finished first.
  ~GalleryPainter();
  GalleryPainter(const GalleryPainter&) = delete;
  GalleryPainter& operator=(const GalleryPainter&) = delete;

  // A widget laid out for the sheet, to paint ahead; it must outlive the painter.
  void laidOut(const WidgetRenderTree& tree);
  // The sheet of this content as a PNG, once painted; the content must live
  // until then. Throws what painting threw. Asked once.
  Data picture(const GalleryContent& content);

 private:
  void paint();

  Size sheetSize_;
  int scale_;
  Date moment_;
  const DeviceGeometry& device_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<const WidgetRenderTree*> ahead_;
  const GalleryContent* content_ = nullptr;
  bool stopping_ = false;
  std::promise<Data> picture_;
  std::thread thread_;
};

}  // namespace platform
