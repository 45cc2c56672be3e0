/*
 * Resolves a tap by walking the finished layout tree: the bounds check comes first, then the
 * search for a button, and the widget's URL is the fallback.
 */
#include "platform/host/layout/HitTest.h"

namespace platform {
namespace {

bool isAccessory(WidgetFamily family) {
  return family == WidgetFamily::accessoryCircular ||
         family == WidgetFamily::accessoryRectangular || family == WidgetFamily::accessoryInline;
}

// Deepest first, and among siblings the one painted last (on top).
const LayoutBox* buttonAt(const LayoutBox& box, Point point) {
  // The box's own frame is not tested before its children, so a button lying outside its parent's
  // frame is still found.
  for (auto child = box.children.rbegin(); child != box.children.rend(); ++child) {
    if (const LayoutBox* found = buttonAt(*child, point)) return found;
  }
  const bool isButton = box.layer == LayoutBox::Layer::content && box.view.as<primitive::Button>() != nullptr;
  // A button without an intent yields nothing here, so the search goes on to the siblings beneath
  // it and then to its ancestors.
  return isButton && box.environment.buttonIntent && box.frame.contains(point) ? &box : nullptr;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const HitTestResult& result) {
  return out << (result.kind == HitTestResult::Kind::intent ? "intent " : "url ") << result.value;
}

std::optional<HitTestResult> hitTest(const LayoutTree& tree, Point point) {
  if (!Rect{{0, 0}, tree.widgetSize}.contains(point)) return std::nullopt;
  // Buttons answer on every family; accessory families open no link.
  if (const LayoutBox* button = buttonAt(tree.root, point)) {
    return HitTestResult{HitTestResult::Kind::intent, *button->environment.buttonIntent};
  }
  if (isAccessory(tree.family) || !tree.widgetURL) return std::nullopt;
  return HitTestResult{HitTestResult::Kind::url, *tree.widgetURL};
}

}  // namespace platform
