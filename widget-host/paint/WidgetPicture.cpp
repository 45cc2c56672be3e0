/*
 * Paints a control as a disc with a symbol and a title, on a caller's canvas or as a PNG, and
 * hands widget pictures to WidgetRenderTree. The PNG route lays down the backdrop first, because
 * the control's tone may be sampled from what the canvas already holds. The colours are settled
 * before the control draws anything; it then paints in white on a layer that is recoloured in one
 * go. The title's font size is worked out separately, through a text measurer.
 */
#include "widget-host/paint/WidgetPicture.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "widget-host/text/PangoTextMeasurer.h"
#include "widget-host/text/SymbolTable.h"

namespace platform {
namespace {

Size controlSize(const ControlGeometry& geometry) {
  return Size{geometry.widthPoints(), geometry.heightPoints()};
}

// A control as the control surfaces draw it: a round translucent button with
// the symbol, the label's title beneath, all in the one tone.
void paintControlWith(const View& label, const ControlGeometry& geometry, Canvas& canvas,
                      const ModeColors& colors) {
  const auto* labelValue = label.as<primitive::Label>();
  // Anything but a Label leaves the symbol name empty, as controlTitle leaves the title; the disc
  // is painted all the same.
  const std::string symbol = labelValue ? labelValue->systemImage : std::string();
  const double width = geometry.widthPoints();
  const Rect button{{(width - geometry.buttonDiameterPoints) / 2, 0},
                    {geometry.buttonDiameterPoints, geometry.buttonDiameterPoints}};
  const CanvasShape disc = CanvasShape::circle(button);
  // The material takes what lies under the button; the rest is recoloured in the mode.
  canvas.fillUltraThinMaterial(disc);
  canvas.beginLayer(Rect{{0, 0}, controlSize(geometry)});
  // White has full luminance, so in the vibrant mode this alpha becomes 0.12 * 1.5 = 0.18 of the
  // tone.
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
  // Sampling has to come before the control's own drawing, or the disc would count as backdrop. A
  // transparent canvas has no opaque samples and would read as black whatever the page shows, so
  // the style's own colours are used there, or else the fixed tone.
  if (style.backdrop != Backdrop::transparent)
    return ModeColors::vibrant(vibrantTone(BackdropColors::under(canvas, frame)));
  return ModeColors::vibrant(style.shownOver ? vibrantTone(*style.shownOver)
                                             : kToneOverStandInWallpaper);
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
    // The last word has no space after it, so the end is clamped to the text's length; a run of
    // spaces gives empty words, which are skipped.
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
    // Rounded down so that the widest word fits, but the lower limit is rounded up so that it
    // never falls below its share. At size 12 and width 60, a word 70 wide gives 10.28, so 10; one
    // 100 wide gives 7, raised to 9.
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
  // Set before the control is painted, since its disc is filled with the material; the wallpaper
  // shares the same cache.
  canvas.keepBlursIn(&kept);
  paintControl(label, device.control, canvas, style);
  return canvas.encodePNG();
}

void paintControl(const View& label, const ControlGeometry& geometry, Canvas& canvas,
                  const PictureStyle& style) {
  paintControlWith(label, geometry, canvas,
                   controlColors(canvas, Rect{{0, 0}, controlSize(geometry)}, style));
}

}  // namespace platform
