#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/toolkit/View.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/geometry/Rect.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/RenderingMode.h"
#include "widget-host/paint/WidgetRenderTree.h"

namespace platform {

// A control widget for the sheet: its name and its button's label (a Label
// of a title and a symbol).
struct GalleryControl {
  std::string name;
  View label;
  bool operator==(const GalleryControl&) const = default;
};

// What a gallery sheet shows: widgets laid out for their families, then
// controls. A widget keeps its place in memory as more are added.
struct GalleryContent {
  std::deque<WidgetRenderTree> widgets;
  // The mode of the widget at the same place; none, or past the end: its family's own.
  std::vector<std::optional<RenderingMode>> widgetModes;
  std::vector<GalleryControl> controls;
};

// Where one item of the sheet goes. Items are widgets 0...n-1 in the content's
// order, then controls n...; each is painted at its frame's origin and
// captioned in its caption box beneath.
struct GallerySlot {
  std::size_t item = 0;
  Rect frame;
  Rect captionBox;
  bool operator==(const GallerySlot&) const = default;
};

// The sheet's size in whole points and its slots in the order they are
// painted: rows one under another (home-screen widgets, accessories,
// controls), items side by side, top-aligned, with a margin round them and
// gaps between.
struct GallerySheetPlan {
  Size size;
  std::vector<GallerySlot> slots;
  bool operator==(const GallerySheetPlan&) const = default;
};

// The plan for widgets of these families, in content order, and that many
// controls: known before the widgets are laid out.
GallerySheetPlan planGallerySheet(const std::vector<FamilyGeometry>& widgets, std::size_t controls,
                                  const DeviceGeometry& device = DeviceGeometry::standard());
// The plan for this content.
GallerySheetPlan planGallerySheet(const GalleryContent& content,
                                  const DeviceGeometry& device = DeviceGeometry::standard());

// What an item paints keeps within its frame (a home-screen widget is cut to
// its corners, an accessory or control drawn in a layer of its frame's
// bounds), but for the edge pixels of its shapes: within this many points of it.
constexpr double kGalleryItemReach = 4;

// Paints item `item` of the content at the canvas's origin over what is there
// (the sheet is the wallpaper already).
void paintGalleryItem(Canvas& canvas, const GalleryContent& content, std::size_t item, Date moment,
                      const DeviceGeometry& device = DeviceGeometry::standard());
// Paints the control as the sheet shows it, at the canvas's origin.
void paintGalleryControl(Canvas& canvas, const GalleryControl& control,
                         const DeviceGeometry& device = DeviceGeometry::standard());
// Draws the slot's caption: the item's family (and "right to left", or the
// mode it was asked in, where it is so) or control name.
void drawGalleryCaption(Canvas& canvas, const GalleryContent& content, const GallerySlot& slot);

// Every widget and control on one sheet over the wallpaper, each captioned.
Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      const DeviceGeometry& device = DeviceGeometry::standard());
// The same for a process that paints sheets again: what it paints again (the
// wallpaper, copied while the sheet's size and scale stay the same, and the
// controls' blurs) is kept in `kept`.
Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      CanvasCache& kept, const DeviceGeometry& device = DeviceGeometry::standard());
}  // namespace platform
