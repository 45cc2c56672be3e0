/*
 * Moves boxes once their sizes are known. All frames share one coordinate space, so translate
 * shifts a whole subtree, and align uses it to seat a child in a container. finishPlacement needs
 * the tree in its final place: it walks from the root down, moving container backgrounds to the
 * widget's corner and growing the layers that ignore the safe area.
 */
#include "widget-host/layout/Placement.h"

#include <cmath>

namespace platform::layout {
namespace {

// Frames this close count as touching: layout sums lengths in doubles.
constexpr double kEdgeTolerance = 1e-6;

// Grows a box and the layers filling it to the widget's edges it touches.
void extendToEdges(LayoutBox& box, const Rect& original, const Rect& content, const Rect& widget) {
  // Only layers with exactly the starting frame grow along. A child of another size ends the
  // descent, and everything inside it keeps its place.
  if (box.frame != original) return;
  Rect grown = box.frame;
  if (std::abs(grown.minX() - content.minX()) < kEdgeTolerance) {
    // The width must grow before the origin moves, as the distance is read from the old left edge.
    // With content from 16 to 84 in a widget 100 wide, a box filling it becomes 0 to 84 here, and
    // the right-edge step below makes it 0 to 100.
    grown.size.width += grown.minX() - widget.minX();
    grown.origin.x = widget.minX();
  }
  if (std::abs(grown.minY() - content.minY()) < kEdgeTolerance) {
    grown.size.height += grown.minY() - widget.minY();
    grown.origin.y = widget.minY();
  }
  if (std::abs(grown.maxX() - content.maxX()) < kEdgeTolerance)
    grown.size.width = widget.maxX() - grown.minX();
  if (std::abs(grown.maxY() - content.maxY()) < kEdgeTolerance)
    grown.size.height = widget.maxY() - grown.minY();
  box.frame = grown;
  for (auto& child : box.children) extendToEdges(child, original, content, widget);
}

}  // namespace

// Each factor is the share of the spare room that goes before the child: at 1, a child 30 wide in
// a container of 100 starts at 70.
AlignmentFactors factors(Alignment alignment) {
  switch (alignment) {
    case Alignment::center:
      return {0.5, 0.5};
    case Alignment::leading:
      return {0, 0.5};
    case Alignment::trailing:
      return {1, 0.5};
    case Alignment::top:
      return {0.5, 0};
    case Alignment::bottom:
      return {0.5, 1};
    case Alignment::topLeading:
      return {0, 0};
    case Alignment::topTrailing:
      return {1, 0};
    case Alignment::bottomLeading:
      return {0, 1};
    case Alignment::bottomTrailing:
      return {1, 1};
  }
  return {0.5, 0.5};
}

// Every absolute position a box stores has to be shifted here, or it stays behind when the box
// moves. The paragraph needs no shift, as it is drawn from the frame's origin.
void translate(LayoutBox& box, double dx, double dy) {
  box.frame = box.frame.offsetBy(dx, dy);
  for (auto& line : box.lines) {
    line.frame = line.frame.offsetBy(dx, dy);
    line.baselineY += dy;
  }
  if (box.symbolInk) box.symbolInk = box.symbolInk->offsetBy(dx, dy);
  if (box.track) box.track = box.track->offsetBy(dx, dy);
  if (box.valueLabel) box.valueLabel = box.valueLabel->offsetBy(dx, dy);
  for (auto& child : box.children) translate(child, dx, dy);
}

void align(LayoutBox& child, Size container, AlignmentFactors alignment) {
  // Subtracting the current origin makes the result independent of where the child was before.
  translate(child, (container.width - child.frame.size.width) * alignment.x - child.frame.origin.x,
            (container.height - child.frame.size.height) * alignment.y - child.frame.origin.y);
}

void finishPlacement(LayoutBox& box, const Rect& content, const Rect& widget) {
  if (box.layer == LayoutBox::Layer::containerBackground && !box.children.empty()) {
    LayoutBox& background = box.children.front();
    // Done before the descent below, so layers inside the background are compared with the edges
    // from their final place.
    translate(background, widget.minX() - background.frame.minX(),
              widget.minY() - background.frame.minY());
  }
  if (box.layer == LayoutBox::Layer::ignoresSafeArea) {
    // A copy is needed because extendToEdges overwrites the box's frame while still comparing
    // descendants with the old one.
    const Rect original = box.frame;
    extendToEdges(box, original, content, widget);
  }
  for (auto& child : box.children) finishPlacement(child, content, widget);
}

}  // namespace platform::layout
