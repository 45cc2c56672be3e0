/*
 * Lays a view out once, in the constructor, and then paints that one layout for whatever moment,
 * canvas and style it is given. Both ways to a PNG make a canvas of the family's size, paint on it
 * and encode it. Painting is const but still changes the cache behind `kept_`, which pictures of
 * the same tree share. The live bars can also be worked out without painting, so a caller can
 * compare two moments cheaply.
 */
#include "widget-host/paint/WidgetRenderTree.h"

#include <cmath>

#include "platform/imaging/PngFrameWriter.h"
#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/paint/Renderer.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

// Parents come before children, in layout order. As the layout never changes, the same index means
// the same bar at every moment, and two steps can be compared item by item.
void collectLiveBars(const LayoutBox& box, Date moment, double scale, DrawnStep& step) {
  if (const auto* progress = box.as<primitive::TimerProgress>();
      progress && box.layer == LayoutBox::Layer::content) {
    const LiveBarState state = liveBarState(*progress, moment);
    const Rect track = box.track.value_or(box.frame);
    // Cairo places edges to a 256th of a pixel: finer differences draw nothing new.
    const double end = (track.minX() + track.size.width * state.fill) * scale * 256;
    // A track from 10, 100 wide and a quarter full, ends at 35 points, which at scale 2 gives 35 ×
    // 2 × 256 = 17920. An end that isn't finite counts as 0, since rounding it has no defined
    // result. The label is left empty where the box shows none, so a hidden text never makes two
    // steps differ.
    step.push_back(LiveBarStep{std::isfinite(end) ? std::llround(end) : 0,
                               box.valueLabel ? state.label : std::string()});
  }
  for (const LayoutBox& child : box.children) collectLiveBars(child, moment, scale, step);
}

}  // namespace

WidgetRenderTree::WidgetRenderTree(WidgetFamily family, View view, const DeviceGeometry& device,
                                   LayoutDirection direction)
    : WidgetRenderTree(family, std::move(view), device, PangoTextMeasurer(), direction) {}

// Members are initialised in the order the class declares them, and this relies on it: the layout
// reads `view_` and `geometry_`, and the bitmaps read the layout. The parameter `view` is already
// moved from by then.
WidgetRenderTree::WidgetRenderTree(WidgetFamily family, View view, const DeviceGeometry& device,
                                   const TextMeasurer& measurer, LayoutDirection direction)
    : view_(std::move(view)),
      geometry_(device.family(family)),
      direction_(direction),
      layout_(LayoutEngine(measurer).layoutWidget(view_, family, geometry_, direction)),
      bitmaps_(layout_) {}

void WidgetRenderTree::paint(Date moment, Canvas& canvas, const PictureStyle& style) const {
  const RenderingMode mode = style.mode.value_or(defaultRenderingMode(geometry_));
  const Rect frame{{0, 0}, layout_.widgetSize};
  const bool showsWallpaper = geometry_.isAccessory || mode == RenderingMode::vibrant;
  // This has to come before the tone is chosen below, because that reads the colours already on
  // the canvas.
  if (showsWallpaper && style.backdrop == Backdrop::wallpaper)
    paintWallpaper(canvas, frame, *kept_);
  ModeColors colors = ModeColors::fullColor();
  if (mode == RenderingMode::tinted) colors = ModeColors::tinted();
  if (mode == RenderingMode::vibrant) {
    colors = ModeColors::vibrant(style.backdrop != Backdrop::transparent
                                     ? vibrantTone(BackdropColors::under(canvas, frame))
                                 : style.shownOver ? vibrantTone(*style.shownOver)
                                                   : kToneOverStandInWallpaper);
  }
  // The canvas may outlive this tree: it keeps the tree's blurs only while the tree paints.
  struct KeptBlurs {
    Canvas& canvas;
    CanvasCache* before;
    ~KeptBlurs() { canvas.keepBlursIn(before); }
  } const keptBlurs{canvas, canvas.keptBlurs()};
  // The canvas's earlier cache was saved just above, and its destructor puts it back even if
  // painting throws.
  canvas.keepBlursIn(kept_.get());
  Renderer().paint(layout_, bitmaps_, geometry_, moment, canvas, colors);
}

Data WidgetRenderTree::renderPNG(double scale, Date moment, const PictureStyle& style) const {
  Canvas canvas(Size{geometry_.widthPoints, geometry_.heightPoints}, scale);
  paint(moment, canvas, style);
  return canvas.encodePNG();
}

Data WidgetRenderTree::renderPNG(double scale, Date moment, const PictureStyle& style,
                                 imaging::PngFrameWriter& writer) const {
  Canvas canvas(Size{geometry_.widthPoints, geometry_.heightPoints}, scale);
  paint(moment, canvas, style);
  return canvas.encodePNG(writer);
}

DrawnStep WidgetRenderTree::drawnStep(Date moment, double scale) const {
  DrawnStep step;
  collectLiveBars(layout_.root, moment, scale, step);
  return step;
}

}  // namespace platform
