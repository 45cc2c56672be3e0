#pragma once

#include <string>

#include "platform/foundation/Date.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/layout/LayoutTree.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/PreparedBitmaps.h"
#include "widget-host/paint/RenderingMode.h"
#include "widget-host/text/SymbolTable.h"

namespace platform {

// A clock-driven bar's current-value label: whole seconds as "m:ss", or
// "h:mm:ss" from one hour on; what is not a number or negative reads "0:00".
std::string formatProgressTime(double seconds);

// What a clock-driven bar shows at a moment: the share of its track filled
// and its current-value label.
struct LiveBarState {
  double fill = 0;
  std::string label;
};
LiveBarState liveBarState(const primitive::TimerProgress& progress, Date moment);

// Paints a laid-out widget. It reads the layout record only: nothing is laid
// out again while painting.
class Renderer {
 public:
  explicit Renderer(SymbolTable& symbols = SymbolTable::shared()) : symbols_(symbols) {}

  // Paints the widget with its top-leading corner at the canvas's current
  // origin; clock-driven bars show the moment `renderMoment`. In `colors`, or
  // else in its family's own mode (vibrant in white on the lock screen).
  void paint(const LayoutTree& tree, const FamilyGeometry& geometry, Date renderMoment,
             Canvas& canvas, std::optional<ModeColors> colors = std::nullopt) const;
  // The same with the tree's bitmaps prepared beforehand, as a picture painted again prepares them
  // once.
  void paint(const LayoutTree& tree, const PreparedBitmaps& bitmaps, const FamilyGeometry& geometry,
             Date renderMoment, Canvas& canvas,
             std::optional<ModeColors> colors = std::nullopt) const;

 private:
  SymbolTable& symbols_;
};

}  // namespace platform
