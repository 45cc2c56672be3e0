#pragma once

#include "platform/toolkit/View.h"
#include "platform/widgets/WidgetFamily.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/layout/LayoutTree.h"
#include "widget-host/layout/ProposedSize.h"
#include "widget-host/text/TextMeasurer.h"

namespace platform {

// The toolkit's spacing between neighbours of a stack that gives none.
inline constexpr double kDefaultStackSpacing = 8;
// Between a Label's symbol and its title.
inline constexpr double kLabelSpacing = 6;
// The track of a linear ProgressView, and the gap above a live bar's value label.
inline constexpr double kProgressTrackHeight = 4;
inline constexpr double kProgressLabelGap = 2;
// What shapes and colours take when asked for their ideal size, as the platform.
inline constexpr double kShapeIdealLength = 10;
// The side of a circular gauge offered no size.
inline constexpr double kCircularGaugeIdealSide = 72;

// Propose-and-respond layout: a parent proposes a size, the child answers the
// size it takes, the parent places it. The result is a record of frames that
// painting and hit testing read without laying anything out again.
class LayoutEngine {
 public:
  explicit LayoutEngine(const TextMeasurer& measurer) : measurer_(measurer) {}

  // Lays a widget's root view out in its family's frame: inside the content
  // margins, with the container background filling the whole widget, in the
  // environment's layout direction.
  LayoutTree layoutWidget(const View& root, WidgetFamily family, const FamilyGeometry& geometry,
                          LayoutDirection direction = LayoutDirection::leftToRight) const;
  // Lays a view out at the origin for a proposal, in an environment.
  LayoutBox layout(const View& view, ProposedSize proposal,
                   const LayoutEnvironment& environment = {}) const;
  // The size a view answers to a proposal.
  Size sizeThatFits(const View& view, ProposedSize proposal,
                    const LayoutEnvironment& environment = {}) const;

 private:
  const TextMeasurer& measurer_;
};

}  // namespace platform
