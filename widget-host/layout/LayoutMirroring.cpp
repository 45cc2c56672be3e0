#include "widget-host/layout/LayoutMirroring.h"

namespace platform {
namespace {

Rect mirrored(const Rect& rect, double width) {
  return Rect{{width - rect.maxX(), rect.minY()}, rect.size};
}

void mirrorBox(LayoutBox& box, double width) {
  box.frame = mirrored(box.frame, width);
  box.environment.layoutDirection = LayoutDirection::rightToLeft;
  // Lines keep their places within their text's box only if the text aligns them to its right.
  if (box.paragraph) box.paragraph->layoutDirection = LayoutDirection::rightToLeft;
  for (TextLine& line : box.lines) line.frame = mirrored(line.frame, width);
  if (box.track) box.track = mirrored(*box.track, width);
  if (box.valueLabel) box.valueLabel = mirrored(*box.valueLabel, width);
  if (box.symbolInk) box.symbolInk = mirrored(*box.symbolInk, width);
  for (LayoutBox& child : box.children) mirrorBox(child, width);
}

}  // namespace

void mirrorForRightToLeft(LayoutTree& tree) {
  const double width = tree.widgetSize.width;
  tree.contentFrame = mirrored(tree.contentFrame, width);
  mirrorBox(tree.root, width);
}

}  // namespace platform
