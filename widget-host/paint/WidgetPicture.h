#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/toolkit/View.h"
#include "platform/widgets/WidgetFamily.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/Wallpaper.h"
#include "widget-host/paint/WidgetRenderTree.h"

namespace platform {

// The widget as a PNG of the family's size × scale (1...3), laid out for
// this one picture (a WidgetRenderTree keeps the layout for more).
Data renderWidgetPNG(const View& tree, WidgetFamily family, int scale, Date renderMoment,
                     const DeviceGeometry& device = DeviceGeometry::standard(),
                     Backdrop backdrop = Backdrop::wallpaper,
                     LayoutDirection direction = LayoutDirection::leftToRight);

// A control widget's button, drawn from its label (a Label of a title and a
// symbol) over the backdrop: a PNG of the control's size × scale.
Data renderControlPNG(const View& label, double scale,
                      const DeviceGeometry& device = DeviceGeometry::standard(),
                      Backdrop backdrop = Backdrop::wallpaper);

// A control widget for the sheet: its name and its button's label (a Label
// of a title and a symbol).
struct GalleryControl {
  std::string name;
  View label;
};

// What a gallery sheet shows: widgets laid out for their families, then controls.
struct GalleryContent {
  std::vector<WidgetRenderTree> widgets;
  std::vector<GalleryControl> controls;
};

// Every widget and control on one sheet over the wallpaper, each captioned
// with its family (and "right to left" where it is so) or control name.
Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      const DeviceGeometry& device = DeviceGeometry::standard());
// The size, in points, of the sheet renderGalleryPNG paints for widgets of
// these families (in any order) and that many controls: known before the
// widgets are laid out, so its wallpaper can be prepared meanwhile.
Size gallerySheetSize(const std::vector<FamilyGeometry>& widgets, std::size_t controls,
                      const DeviceGeometry& device = DeviceGeometry::standard());

}  // namespace platform
