#pragma once

#include <memory>
#include <string>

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

// A control as the control surfaces draw it, at the canvas's origin: a round
// translucent button with the symbol, the label's title beneath, all in the
// style's mode (the vibrant tone for what lies under it, by default).
void paintControl(const View& label, const ControlGeometry& geometry, Canvas& canvas,
                  const PictureStyle& style);

// A control's title as its button shows it: wrapped at word boundaries to two
// lines within the control's width before it is cut, and a little smaller
// where one word alone is wider than that, so no word is broken.
TextParagraph controlTitle(const View& label, const ControlGeometry& geometry,
                           const TextMeasurer& measurer);

}  // namespace platform
