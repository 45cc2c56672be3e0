#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/toolkit/View.h"
#include "platform/widgets/WidgetFamily.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/layout/LayoutTree.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/PreparedBitmaps.h"
#include "widget-host/paint/RenderingMode.h"
#include "widget-host/paint/VibrantTone.h"
#include "widget-host/paint/Wallpaper.h"
#include "widget-host/text/TextMeasurer.h"

namespace platform {

// What a live bar shows at a moment: where its fill ends, to a 256th of a
// device pixel, and its value label. Equal steps draw equal pictures.
struct LiveBarStep {
  long long fillEnd = 0;
  std::string label;
  bool operator==(const LiveBarStep&) const = default;
};
using DrawnStep = std::vector<LiveBarStep>;

// How a picture is drawn beyond its tree: what lies under it and its mode.
struct PictureStyle {
  Backdrop backdrop = Backdrop::wallpaper;
  // None: the family's own mode.
  std::optional<RenderingMode> mode;
  // Where nothing lies under a vibrant picture (a page draws its own lock
  // screen behind it): the wallpaper it is shown on, that its tone is chosen
  // for. None: the dark stand-in wallpaper's white.
  std::optional<BackdropColors> shownOver;

  PictureStyle() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): a backdrop alone is a style in the family's mode.
  PictureStyle(Backdrop under) : backdrop(under) {}
  PictureStyle(Backdrop under, std::optional<RenderingMode> drawnIn,
               std::optional<BackdropColors> over = std::nullopt)
      : backdrop(under), mode(drawnIn), shownOver(over) {}
};

// A widget's tree laid out once for its family on a device, with its bitmaps
// ready to draw: made once per entry, family and device, painted for every
// picture of them without laying out or decoding anything again.
class WidgetRenderTree {
 public:
  WidgetRenderTree(WidgetFamily family, View view,
                   const DeviceGeometry& device = DeviceGeometry::standard(),
                   LayoutDirection direction = LayoutDirection::leftToRight);
  WidgetRenderTree(WidgetFamily family, View view, const DeviceGeometry& device,
                   const TextMeasurer& measurer,
                   LayoutDirection direction = LayoutDirection::leftToRight);

  WidgetFamily family() const { return layout_.family; }
  const View& view() const { return view_; }
  const FamilyGeometry& geometry() const { return geometry_; }
  const LayoutTree& layout() const { return layout_; }
  LayoutDirection direction() const { return direction_; }

  // Paints the widget at the canvas's origin at a moment; what shows the
  // wallpaper (accessories, any family in the vibrant mode) gets the backdrop under it.
  void paint(Date moment, Canvas& canvas, const PictureStyle& style = {}) const;
  // The widget as a PNG of its family's size × scale (0.5...3).
  Data renderPNG(double scale, Date moment, const PictureStyle& style = {}) const;
  // The same written by the picture slot's writer, which deflates only the
  // rows that differ from its last picture.
  Data renderPNG(double scale, Date moment, const PictureStyle& style,
                 imaging::PngFrameWriter& writer) const;
  // Lets go of what it keeps to paint again (its wallpaper, its blurs), for a
  // picture painted once: the next is the same, painted whole.
  void forgetKept() const { kept_->clear(); }
  // What changes with time in a picture at `scale`: two moments with equal
  // steps give equal pictures, so one can stand for the other.
  DrawnStep drawnStep(Date moment, double scale) const;

 private:
  View view_;
  FamilyGeometry geometry_;
  LayoutDirection direction_;
  LayoutTree layout_;
  PreparedBitmaps bitmaps_;
  // What its pictures paint again: an accessory's wallpaper and the blurs of
  // its shadows and materials (within the cache's bound), kept from one picture to the next.
  std::unique_ptr<CanvasCache> kept_ = std::make_unique<CanvasCache>();
};

}  // namespace platform
