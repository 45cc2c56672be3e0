#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/paint/GallerySheet.h"
#include "widget-host/paint/GallerySheetBands.h"

namespace platform {

// A gallery sheet painted on a thread of its own, for a process that paints
// one: the controls are painted onto their windows of the planned sheet at
// once, each widget as soon as it is laid out (on one of two threads, while
// the next is asked for and laid out), and when the content is complete the
// sheet is made in bands from the windows.
// The picture is renderGalleryPNG's, pixel for pixel.
class GalleryPainter {
 public:
  // For a sheet of widgets of these families, in the order they will be laid
  // out, and these controls, showing `moment`.
  GalleryPainter(const std::vector<FamilyGeometry>& widgets, std::vector<GalleryControl> controls,
                 int scale, Date moment, const DeviceGeometry& device);
  // Stops painting ahead; a picture asked for is finished first.
  ~GalleryPainter();
  GalleryPainter(const GalleryPainter&) = delete;
  GalleryPainter& operator=(const GalleryPainter&) = delete;

  // The next widget laid out for the sheet, drawn in `mode` (none: its
  // family's own); it must outlive the painter.
  void laidOut(const WidgetRenderTree& tree, std::optional<RenderingMode> mode);
  // The sheet of this content as a PNG, once painted; the content must live
  // until then. Throws what painting threw. Asked once.
  Data picture(const GalleryContent& content);

 private:
  struct LaidOut {
    const WidgetRenderTree* tree;
    std::optional<RenderingMode> mode;
    std::size_t item;  // its place among the widgets
  };

  // The painting thread: the controls, widgets as they come, then the sheet.
  void paint();
  // Paints the widgets laid out until the content is complete (true) or the
  // painter stops (false); on the helper's thread too, which keeps its fault
  // for the sheet.
  bool paintAhead();
  Data paintSheet(const GalleryContent& content);

  GallerySheetPlan planned_;
  std::vector<GalleryControl> controls_;
  int scale_;
  Date moment_;
  const DeviceGeometry& device_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<LaidOut> ahead_;
  std::size_t laidOut_ = 0;
  int busy_ = 0;  // widgets being painted ahead
  std::exception_ptr helperFailure_;
  const GalleryContent* content_ = nullptr;
  bool stopping_ = false;
  // The windows of the planned sheet's slots, as they are painted, and the
  // widget each painting thread took, in content order.
  std::unique_ptr<GallerySheetWindows> windows_;
  std::vector<std::optional<LaidOut>> claimed_;
  std::promise<Data> picture_;
  std::thread thread_;
  // Paints widgets ahead beside the painting thread.
  std::thread helper_;
};

}  // namespace platform
