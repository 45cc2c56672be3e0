/*
 * Lays widgets and controls out in rows, paints each with its caption over a wallpaper and encodes
 * the sheet as a PNG. A plan comes first and gives each item a slot, in points; painting then
 * walks the slots. Items go by one running number, widgets first and controls from widgets.size()
 * on. Planning, painting and captions all split on that number, so a plan has to match the content
 * it is used with. Items paint from their own origin, which means the canvas must be moved to the
 * slot beforehand.
 */
#include "widget-host/paint/GallerySheet.h"

#include <algorithm>
#include <cmath>

#include "widget-host/paint/Wallpaper.h"
#include "widget-host/paint/WidgetPicture.h"

namespace platform {
namespace {

// The sheet: a margin round it, gaps between items, a caption under each.
constexpr double kSheetMargin = 24;
constexpr double kItemGap = 24;
// So no two items come within reach of each other.
static_assert(2 * kGalleryItemReach <= kItemGap);
constexpr double kCaptionGap = 6;
constexpr double kCaptionHeight = 16;
constexpr double kLeastCaptionWidth = 120;
const RGBAColor kCaptionColor{1, 1, 1, 0.85};

// The rows of the sheet: home-screen widgets, accessories, controls.
constexpr std::size_t kSheetRows = 3;
// Has to stay below kSheetRows and apart from the 0 and 1 that sheetRowOf gives.
constexpr std::size_t kControlsRow = 2;
std::size_t sheetRowOf(const FamilyGeometry& geometry) { return geometry.isAccessory ? 1 : 0; }

Size controlSize(const ControlGeometry& geometry) {
  return Size{geometry.widthPoints(), geometry.heightPoints()};
}

// Keeps the item's running number, which sorting into rows would otherwise lose.
struct SizedItem {
  std::size_t item;
  Size size;
};

}  // namespace

// Needs only sizes and a count, so a sheet can be planned before its widgets are laid out, as
// GalleryPainter does.
GallerySheetPlan planGallerySheet(const std::vector<FamilyGeometry>& widgets, std::size_t controls,
                                  const DeviceGeometry& device) {
  std::vector<std::vector<SizedItem>> rows(kSheetRows);
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    rows[sheetRowOf(widgets[i])].push_back(
        SizedItem{i, Size{widgets[i].widthPoints, widgets[i].heightPoints}});
  }
  for (std::size_t i = 0; i < controls; ++i)
    rows[kControlsRow].push_back(SizedItem{widgets.size() + i, controlSize(device.control)});
  // Removed before placing, so a missing kind of item leaves no gap between rows.
  std::erase_if(rows, [](const auto& row) { return row.empty(); });

  GallerySheetPlan plan;
  double width = 0;
  double y = kSheetMargin;
  for (const auto& row : rows) {
    double x = kSheetMargin;
    double rowHeight = 0;
    for (const SizedItem& sized : row) {
      // A narrow item's caption box is wider than the item and centred under it: for one 100 wide
      // at x 24 it runs from 14 to 134. The next item's place does not depend on it.
      const double captionWidth = std::max(sized.size.width, kLeastCaptionWidth);
      plan.slots.push_back(GallerySlot{
          sized.item, Rect{{x, y}, sized.size},
          Rect{{x + (sized.size.width - captionWidth) / 2, y + sized.size.height + kCaptionGap},
               {captionWidth, kCaptionHeight}}});
      x += sized.size.width + kItemGap;
      rowHeight = std::max(rowHeight, sized.size.height);
    }
    // x stands one gap past the last item. Two items 100 wide leave it at 272, and 272 - 24 - 24 =
    // 224 is the row's width.
    width = std::max(width, x - kItemGap - kSheetMargin);
    // The tallest item sets the step to the next row, while each caption sits right under its own
    // item.
    y += rowHeight + kCaptionGap + kCaptionHeight + kItemGap;
  }
  // Whole points, so at every scale the sheet ends on whole pixels, with no
  // row or column half painted.
  plan.size = Size{std::ceil(std::max(width, 1.0) + 2 * kSheetMargin),
                   std::ceil(y - kItemGap + kSheetMargin)};
  // With no items the size comes to 49 by 24 points, so there is still a sheet to paint.
  return plan;
}

GallerySheetPlan planGallerySheet(const GalleryContent& content, const DeviceGeometry& device) {
  std::vector<FamilyGeometry> widgets;
  for (const WidgetRenderTree& tree : content.widgets) widgets.push_back(tree.geometry());
  return planGallerySheet(widgets, content.controls.size(), device);
}

void paintGalleryItem(Canvas& canvas, const GalleryContent& content, std::size_t item, Date moment,
                      const DeviceGeometry& device) {
  if (item < content.widgets.size()) {
    // The list of modes may be shorter than that of widgets; those past its end have no mode set.
    const std::optional<RenderingMode> mode =
        item < content.widgetModes.size() ? content.widgetModes[item] : std::nullopt;
    // The sheet is the wallpaper already: no second one under accessories.
    content.widgets[item].paint(moment, canvas, PictureStyle(Backdrop::painted, mode));
    return;
  }
  // at() throws for a number past the last control.
  paintGalleryControl(canvas, content.controls.at(item - content.widgets.size()), device);
}

void paintGalleryControl(Canvas& canvas, const GalleryControl& control,
                         const DeviceGeometry& device) {
  paintControl(control.label, device.control, canvas, Backdrop::painted);
}

void drawGalleryCaption(Canvas& canvas, const GalleryContent& content, const GallerySlot& slot) {
  std::string caption;
  if (slot.item < content.widgets.size()) {
    const WidgetRenderTree& tree = content.widgets[slot.item];
    caption = toString(tree.family());
    if (tree.direction() == LayoutDirection::rightToLeft) caption += ", right to left";
    if (slot.item < content.widgetModes.size() && content.widgetModes[slot.item])
      caption += ", " + std::string(toString(*content.widgetModes[slot.item]));
  } else {
    caption = content.controls.at(slot.item - content.widgets.size()).name;
  }
  canvas.drawTextInBox(caption, slot.captionBox, Font::caption().weight(Font::Weight::semibold),
                       kCaptionColor, TextAlignment::center);
}

namespace {

// Every item and caption of the plan over the sheet's wallpaper.
Data paintGalleryItems(const GalleryContent& content, const GallerySheetPlan& plan,
                       Date renderMoment, Canvas& sheet, const DeviceGeometry& device) {
  for (const GallerySlot& slot : plan.slots) {
    {
      // Limits the move to the item: the caption below is placed in the sheet's coordinates, not
      // the slot's.
      const CanvasStateGuard placed(sheet);
      sheet.translate(slot.frame.minX(), slot.frame.minY());
      paintGalleryItem(sheet, content, slot.item, renderMoment, device);
    }
    drawGalleryCaption(sheet, content, slot);
  }
  return sheet.encodePNG();
}

}  // namespace

Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      const DeviceGeometry& device) {
  const GallerySheetPlan plan = planGallerySheet(content, device);
  Canvas sheet(plan.size, scale);
  // Laid down before the items, which are painted as if their backdrop were already there.
  paintWallpaper(sheet, Rect{{0, 0}, plan.size});
  return paintGalleryItems(content, plan, renderMoment, sheet, device);
}

Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      CanvasCache& kept, const DeviceGeometry& device) {
  const GallerySheetPlan plan = planGallerySheet(content, device);
  Canvas sheet(plan.size, scale);
  paintWallpaper(sheet, Rect{{0, 0}, plan.size}, kept);
  // Set before the items are painted, so that their blurs can use the cache as the wallpaper does.
  sheet.keepBlursIn(&kept);
  return paintGalleryItems(content, plan, renderMoment, sheet, device);
}

}  // namespace platform
