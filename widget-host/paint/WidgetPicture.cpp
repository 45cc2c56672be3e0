#include "widget-host/paint/WidgetPicture.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "widget-host/text/PangoTextMeasurer.h"
#include "widget-host/text/SymbolTable.h"

namespace platform {
namespace {

// The sheet: a margin round it, gaps between items, a caption under each.
constexpr double kSheetMargin = 24;
constexpr double kItemGap = 24;
constexpr double kCaptionGap = 6;
constexpr double kCaptionHeight = 16;
const RGBAColor kCaptionColor{1, 1, 1, 0.85};

Size controlSize(const ControlGeometry& geometry) {
  return Size{geometry.widthPoints(), geometry.heightPoints()};
}

// One picture on the sheet: its size and how it is painted at the origin.
struct SheetItem {
  Size size;
  std::string caption;
  std::function<void(Canvas&)> paint;
};

// A control as the control surfaces draw it: a round translucent button with
// the symbol, the label's title beneath, all in the one tone.
void paintControl(const View& label, const ControlGeometry& geometry, Canvas& canvas,
                  const ModeColors& colors) {
  const auto* labelValue = label.as<primitive::Label>();
  const std::string symbol = labelValue ? labelValue->systemImage : std::string();
  const double width = geometry.widthPoints();
  const Rect button{{(width - geometry.buttonDiameterPoints) / 2, 0},
                    {geometry.buttonDiameterPoints, geometry.buttonDiameterPoints}};
  const CanvasShape disc = CanvasShape::circle(button);
  // The material takes what lies under the button; the rest is recoloured in the mode.
  canvas.fillUltraThinMaterial(disc);
  canvas.beginLayer(Rect{{0, 0}, controlSize(geometry)});
  canvas.fill(disc, RGBAColor{1, 1, 1, 0.12});
  const double inset = (geometry.buttonDiameterPoints - geometry.symbolSizePoints) / 2;
  canvas.drawSymbolGlyphs(SymbolTable::shared().glyphFor(symbol).utf8(),
                          Rect{{button.minX() + inset, button.minY() + inset},
                               {geometry.symbolSizePoints, geometry.symbolSizePoints}},
                          RGBAColor{1, 1, 1, 1});
  const TextParagraph title = controlTitle(label, geometry, PangoTextMeasurer());
  canvas.drawTextInBox(title.text,
                       Rect{{0, button.maxY() + geometry.labelGapPoints},
                            {width, geometry.labelSizePoints * ControlGeometry::kLabelLineHeight}},
                       title.font, RGBAColor{1, 1, 1, 1}, TextAlignment::center,
                       title.maxLines.value_or(1));
  canvas.endLayerRecoloured(
      [&colors](std::uint32_t* row, int width) { recolourRow(colors, row, width); });
}

// A control's colours in the style: the vibrant tone for what lies under it, unless another mode
// is asked for.
ModeColors controlColors(const Canvas& canvas, Rect frame, const PictureStyle& style) {
  switch (style.mode.value_or(RenderingMode::vibrant)) {
    case RenderingMode::fullColor:
      return ModeColors::fullColor();
    case RenderingMode::tinted:
      return ModeColors::tinted();
    case RenderingMode::vibrant:
      break;
  }
  if (style.backdrop != Backdrop::transparent)
    return ModeColors::vibrant(vibrantTone(BackdropColors::under(canvas, frame)));
  return ModeColors::vibrant(style.shownOver ? vibrantTone(*style.shownOver)
                                             : kToneOverStandInWallpaper);
}

// The rows of the sheet: home-screen widgets, accessories, controls.
constexpr std::size_t kSheetRows = 3;
constexpr std::size_t kControlsRow = 2;
std::size_t sheetRowOf(const FamilyGeometry& geometry) { return geometry.isAccessory ? 1 : 0; }

std::vector<std::vector<SheetItem>> sheetRows(const GalleryContent& content, Date moment,
                                              const DeviceGeometry& device) {
  std::vector<std::vector<SheetItem>> rows(kSheetRows);
  for (std::size_t i = 0; i < content.widgets.size(); ++i) {
    const WidgetRenderTree& tree = content.widgets[i];
    const std::optional<RenderingMode> mode =
        i < content.widgetModes.size() ? content.widgetModes[i] : std::nullopt;
    const FamilyGeometry& geometry = tree.geometry();
    std::string caption(toString(tree.family()));
    if (tree.direction() == LayoutDirection::rightToLeft) caption += ", right to left";
    if (mode) caption += ", " + std::string(toString(*mode));
    rows[sheetRowOf(geometry)].push_back(
        SheetItem{Size{geometry.widthPoints, geometry.heightPoints}, std::move(caption),
                  [&tree, moment, mode](Canvas& canvas) {
                    // The sheet is the wallpaper already: no second one under accessories.
                    tree.paint(moment, canvas, PictureStyle(Backdrop::painted, mode));
                  }});
  }
  for (const GalleryControl& control : content.controls) {
    rows[kControlsRow].push_back(
        SheetItem{controlSize(device.control), control.name, [&control, &device](Canvas& canvas) {
                    const Rect frame{{0, 0}, controlSize(device.control)};
                    paintControl(control.label, device.control, canvas,
                                 controlColors(canvas, frame, Backdrop::painted));
                  }});
  }
  std::erase_if(rows, [](const auto& row) { return row.empty(); });
  return rows;
}

// Rows one under another, items side by side, captions beneath: the sheet's
// size and the height of each of its (non-empty) rows of item sizes.
struct SheetMeasure {
  Size size;
  std::vector<double> rowHeights;
};

SheetMeasure measureSheet(const std::vector<std::vector<Size>>& rows) {
  double width = 0;
  double height = kSheetMargin;
  SheetMeasure measure;
  for (const auto& row : rows) {
    double rowWidth = 0;
    double rowHeight = 0;
    for (const Size& item : row) {
      rowWidth += (rowWidth > 0 ? kItemGap : 0) + item.width;
      rowHeight = std::max(rowHeight, item.height);
    }
    width = std::max(width, rowWidth);
    measure.rowHeights.push_back(rowHeight);
    height += rowHeight + kCaptionGap + kCaptionHeight + kItemGap;
  }
  measure.size = Size{std::max(width, 1.0) + 2 * kSheetMargin, height - kItemGap + kSheetMargin};
  return measure;
}

}  // namespace

TextParagraph controlTitle(const View& label, const ControlGeometry& geometry,
                           const TextMeasurer& measurer) {
  // A word is shrunk at most this far to fit, and in steps of half a point.
  constexpr double kSmallestShare = 0.75;
  constexpr double kSizeStep = 0.5;
  const auto* labelValue = label.as<primitive::Label>();
  const std::string text = labelValue ? labelValue->title.resolved() : std::string();
  const auto font = [](double size) { return Font::system(size).weight(Font::Weight::semibold); };
  const double width = geometry.widthPoints();
  double widest = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) {
      widest = std::max(widest, measurer
                                    .layout(TextParagraph{.text = text.substr(start, end - start),
                                                          .font = font(geometry.labelSizePoints)})
                                    .size.width);
    }
    start = end + 1;
  }
  double size = geometry.labelSizePoints;
  if (widest > width) {
    size = std::max(std::floor(size * width / widest / kSizeStep) * kSizeStep,
                    std::ceil(size * kSmallestShare / kSizeStep) * kSizeStep);
  }
  return TextParagraph{.text = text,
                       .font = font(size),
                       .wrapWidth = width,
                       .maxLines = ControlGeometry::kLabelLines};
}

Data renderWidgetPNG(const View& tree, WidgetFamily family, int scale, Date renderMoment,
                     const DeviceGeometry& device, const PictureStyle& style,
                     LayoutDirection direction) {
  return WidgetRenderTree(family, tree, device, direction).renderPNG(scale, renderMoment, style);
}

Data renderControlPNG(const View& label, double scale, CanvasCache& kept,
                      const DeviceGeometry& device, const PictureStyle& style) {
  Canvas canvas(controlSize(device.control), scale);
  const Rect frame{{0, 0}, canvas.size()};
  if (style.backdrop == Backdrop::wallpaper) paintWallpaper(canvas, frame, kept);
  canvas.keepBlursIn(&kept);
  paintControl(label, device.control, canvas, controlColors(canvas, frame, style));
  return canvas.encodePNG();
}

Size gallerySheetSize(const std::vector<FamilyGeometry>& widgets, std::size_t controls,
                      const DeviceGeometry& device) {
  std::vector<std::vector<Size>> rows(kSheetRows);
  for (const FamilyGeometry& geometry : widgets)
    rows[sheetRowOf(geometry)].push_back(Size{geometry.widthPoints, geometry.heightPoints});
  rows[kControlsRow].assign(controls, controlSize(device.control));
  std::erase_if(rows, [](const auto& row) { return row.empty(); });
  return measureSheet(rows).size;
}

std::unique_ptr<Canvas> gallerySheet(Size size, int scale) {
  auto sheet = std::make_unique<Canvas>(size, scale);
  paintWallpaper(*sheet, Rect{{0, 0}, size});
  return sheet;
}

namespace {

Size sheetSizeOf(const GalleryContent& content, const DeviceGeometry& device) {
  std::vector<FamilyGeometry> widgets;
  for (const WidgetRenderTree& tree : content.widgets) widgets.push_back(tree.geometry());
  return gallerySheetSize(widgets, content.controls.size(), device);
}

}  // namespace

Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      const DeviceGeometry& device) {
  const auto sheet = gallerySheet(sheetSizeOf(content, device), scale);
  return renderGalleryPNG(content, renderMoment, *sheet, device);
}

Data renderGalleryPNG(const GalleryContent& content, int scale, Date renderMoment,
                      CanvasCache& kept, const DeviceGeometry& device) {
  Canvas sheet(sheetSizeOf(content, device), scale);
  paintWallpaper(sheet, Rect{{0, 0}, sheet.size()}, kept);
  sheet.keepBlursIn(&kept);
  return renderGalleryPNG(content, renderMoment, sheet, device);
}

Data renderGalleryPNG(const GalleryContent& content, Date renderMoment, Canvas& sheet,
                      const DeviceGeometry& device) {
  const auto rows = sheetRows(content, renderMoment, device);
  std::vector<std::vector<Size>> sizes;
  for (const auto& row : rows) {
    sizes.emplace_back();
    for (const SheetItem& item : row) sizes.back().push_back(item.size);
  }
  const SheetMeasure measure = measureSheet(sizes);
  if (measure.size != sheet.size()) {
    Canvas fitting(measure.size, sheet.scale());
    paintWallpaper(fitting, Rect{{0, 0}, fitting.size()});
    fitting.keepBlursIn(sheet.keptBlurs());
    return renderGalleryPNG(content, renderMoment, fitting, device);
  }
  Canvas& canvas = sheet;
  // Each item at its place, top-aligned in its row, captioned.
  double y = kSheetMargin;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    double x = kSheetMargin;
    for (const SheetItem& item : rows[r]) {
      {
        const CanvasStateGuard placed(canvas);
        canvas.translate(x, y);
        item.paint(canvas);
      }
      const double captionWidth = std::max(item.size.width, 120.0);
      canvas.drawTextInBox(
          item.caption,
          Rect{{x + (item.size.width - captionWidth) / 2, y + item.size.height + kCaptionGap},
               {captionWidth, kCaptionHeight}},
          Font::caption().weight(Font::Weight::semibold), kCaptionColor, TextAlignment::center);
      x += item.size.width + kItemGap;
    }
    y += measure.rowHeights[r] + kCaptionGap + kCaptionHeight + kItemGap;
  }
  return canvas.encodePNG();
}

}  // namespace platform
