/*
 * Runs one layout pass per call: layoutWidget and layout each build a fresh Layouter, so kept
 * answers and the noted widget URL last only for that call. layoutWidget sizes the root near the
 * origin, moves it into the content frame, and only then calls finishPlacement, which compares
 * frames with the widget's real edges. Mirroring comes last because it flips finished frames.
 */
#include "widget-host/layout/LayoutEngine.h"

#include <algorithm>

#include "widget-host/layout/LayoutMirroring.h"
#include "widget-host/layout/Layouter.h"
#include "widget-host/layout/Placement.h"

namespace platform {

using layout::Context;
using layout::Layouter;

LayoutTree LayoutEngine::layoutWidget(const View& root, WidgetFamily family,
                                      const FamilyGeometry& geometry,
                                      LayoutDirection direction) const {
  const Size widgetSize{geometry.widthPoints, geometry.heightPoints};
  const double margin = geometry.isAccessory ? 0 : geometry.contentMarginPoints;
  const Rect widget{{0, 0}, widgetSize};
  // A margin wider than half the widget gives an empty content frame, not a negative one. A width
  // of 100 with a margin of 16 leaves 68, from 16 to 84.
  const Rect content{{margin, margin},
                     {std::max(0.0, widgetSize.width - 2 * margin),
                      std::max(0.0, widgetSize.height - 2 * margin)}};

  Layouter layouter(measurer_, widgetSize);
  LayoutBox box = layouter.layoutView(root, ProposedSize::exactly(content.size), Context());
  // The root is centred in the content frame, as the host places a widget's body.
  layout::translate(box, content.minX() + (content.size.width - box.frame.size.width) / 2,
                    content.minY() + (content.size.height - box.frame.size.height) / 2);
  layout::finishPlacement(box, content, widget);
  LayoutTree tree{.family = family,
                  .widgetSize = widgetSize,
                  .contentFrame = content,
                  .widgetURL = layouter.widgetURL(),
                  .root = std::move(box)};
  // Right to left is left to right mirrored: text keeps the sizes it has either way.
  if (direction == LayoutDirection::rightToLeft) mirrorForRightToLeft(tree);
  return tree;
}

LayoutBox LayoutEngine::layout(const View& view, ProposedSize proposal,
                               const LayoutEnvironment& environment) const {
  // Without a widget size, a container background is laid out at the size of the layer it is
  // attached to.
  Layouter layouter(measurer_, std::nullopt);
  Context context;
  context.environment = environment;
  return layouter.layoutView(view, proposal, context);
}

Size LayoutEngine::sizeThatFits(const View& view, ProposedSize proposal,
                                const LayoutEnvironment& environment) const {
  return layout(view, proposal, environment).frame.size;
}

}  // namespace platform
