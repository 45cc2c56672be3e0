#pragma once

// Where laid-out boxes go: moving a subtree, aligning a child in its
// container, and the widget-wide adjustments made once everything is placed.

#include "platform/toolkit/Styles.h"
#include "widget-host/geometry/Rect.h"
#include "widget-host/layout/LayoutTree.h"

namespace platform::layout {

// The fraction of free space before a child: 0 leading/top, 0.5 centre, 1 trailing/bottom.
struct AlignmentFactors {
  double x;
  double y;
};

AlignmentFactors factors(Alignment alignment);
// Moves a laid-out subtree, every frame in it.
void translate(LayoutBox& box, double dx, double dy);
// Places a child of a given size inside a container of another, by alignment.
void align(LayoutBox& child, Size container, AlignmentFactors alignment);
// Once everything is placed: container backgrounds move to the widget's
// origin, and views that ignore the safe area grow to the widget's edges.
void finishPlacement(LayoutBox& box, const Rect& content, const Rect& widget);

}  // namespace platform::layout
