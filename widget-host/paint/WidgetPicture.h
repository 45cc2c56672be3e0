#pragma once

#include <deque>
#include <memory>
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
#include "widget-host/text/TextMeasurer.h"

namespace platform {

// The widget as a PNG of the family's size × scale (1...3), laid out for
// this one picture (a WidgetRenderTree keeps the layout for more).
Data renderWidgetPNG(const View& tree, WidgetFamily family, int scale, Date renderMoment,
                     const DeviceGeometry& device = DeviceGeometry::standard(),
                     const PictureStyle& style = {},
                     LayoutDirection direction = LayoutDirection::leftToRight);

// A control widget's button, drawn from its label (a Label of a title and a
// symbol) over the backdrop, in the lock screen's vibrant tone (unless the style asks for another
// mode): a PNG of the control's size × scale. What it paints again (its wallpaper, its
// material's blur) is kept in `kept`.
Data renderControlPNG(const View& label, double scale, CanvasCache& kept,
                      const DeviceGeometry& device = DeviceGeometry::standard(),
                      const PictureStyle& style = {});

// A control's title as its button shows it: wrapped at word boundaries to two
// lines within the control's width before it is cut, and a little smaller
// where one word alone is wider than that, so no word is broken.
TextParagraph controlTitle(const View& label, const ControlGeometry& geometry,
                           const TextMeasurer& measurer);

// A control widget for the sheet: its name and its button's label (a Label
// of a title and a symbol).
struct GalleryControl {
  std::string name;
  View label;
};

// What a gallery sheet shows: widgets laid out for their families, then
// controls. A widget keeps its place in memory as more are added.
struct GalleryContent {
  std::deque<WidgetRenderTree> widgets;
  // The mode of the widget at the same place; none, or past the end: its family's own.
  std::vector<std::optional<RenderingMode>> widgetModes;
  std::vector<GalleryControl> controls;
};

// Every widget and control on one sheet over the wallpaper, each captioned
// with its family (and "right to left", or the mode it was asked in, where it
// is so) or control name.
Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      const DeviceGeometry& device = DeviceGeometry::standard());
// The same for a process that paints sheets again: what it paints again (the
// wallpaper, copied while the sheet's size and scale stay the same, and the
// controls' blurs) is kept in `kept`.
Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      CanvasCache& kept, const DeviceGeometry& device = DeviceGeometry::standard());
// The same painted onto `sheet`, made by gallerySheet for the size gallerySheetSize
// gives these widgets and controls (a sheet of another size is set aside for one of its own).
Data renderGalleryPNG(const GalleryContent& content, Date renderMoment, Canvas& sheet,
                      const DeviceGeometry& device = DeviceGeometry::standard());
// The size, in points, of the sheet renderGalleryPNG paints for widgets of
// these families (in any order) and that many controls: known before the
// widgets are laid out, so its wallpaper can be prepared meanwhile.
Size gallerySheetSize(const std::vector<FamilyGeometry>& widgets, std::size_t controls,
                      const DeviceGeometry& device = DeviceGeometry::standard());
// A sheet of that size and scale with the wallpaper painted over it, made on
// any thread while the widgets are asked for and laid out: its pixels are the
// largest part of a first painting. Throws std::invalid_argument as Canvas does.
std::unique_ptr<Canvas> gallerySheet(Size size, int scale);

}  // namespace platform
