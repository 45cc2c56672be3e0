/*
 * Decides what a tap on a laid-out widget hits: a button's intent, the widget's link or nothing.
 * Drawn button frames are tried first, then the enlarged targets, then the link, so a near miss
 * reaches a button only where no drawn button answers. The targets are made in a fixed order:
 * collected from the tree, grown, clipped to the widget, parted from each other, and put back to
 * the drawn frame where they still cover a separate button.
 */
#include "widget-host/layout/HitTest.h"

#include <algorithm>

namespace platform {
namespace {

bool isAccessory(WidgetFamily family) {
  return family == WidgetFamily::accessoryCircular ||
         family == WidgetFamily::accessoryRectangular || family == WidgetFamily::accessoryInline;
}

// Deepest first, and among siblings the one painted last (on top).
const LayoutBox* buttonAt(const LayoutBox& box, Point point) {
  // Children are searched even when this box's own frame misses the point, so a button that
  // reaches outside its parent is still found.
  for (auto child = box.children.rbegin(); child != box.children.rend(); ++child) {
    if (const LayoutBox* found = buttonAt(*child, point)) return found;
  }
  const bool isButton =
      box.layer == LayoutBox::Layer::content && box.as<primitive::Button>() != nullptr;
  // A button without an intent does not count as a hit, and the search goes on to the boxes
  // beneath and around it.
  return isButton && box.environment.buttonIntent && box.frame.contains(point) ? &box : nullptr;
}

bool isButton(const LayoutBox& box) {
  return box.layer == LayoutBox::Layer::content && box.as<primitive::Button>() != nullptr &&
         box.environment.buttonIntent;
}

// Parents come before their children in the list, and each target starts out equal to the drawn
// frame.
void collectButtons(const LayoutBox& box, std::vector<ButtonTarget>& buttons) {
  if (isButton(box)) buttons.push_back({*box.environment.buttonIntent, box.frame, box.frame});
  for (const auto& child : box.children) collectButtons(child, buttons);
}

// The comparisons are strict, so rectangles that only share an edge, such as 0 to 10 and 10 to 20,
// do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// Grows `frame` to the minimum on each axis, about its centre.
Rect grown(const Rect& frame) {
  const double width = std::max(frame.size.width, kMinimumTargetPoints);
  const double height = std::max(frame.size.height, kMinimumTargetPoints);
  return Rect{{frame.minX() - (width - frame.size.width) / 2,
               frame.minY() - (height - frame.size.height) / 2},
              {width, height}};
}

Rect withEdges(double minX, double minY, double maxX, double maxY) {
  // Edges that have crossed give a size of zero, never a negative one, and a rectangle of zero
  // size contains no point.
  return Rect{{minX, minY}, {std::max(0.0, maxX - minX), std::max(0.0, maxY - minY)}};
}

// Two grown targets that meet are parted halfway between their buttons' frames,
// on the axis where the frames lie apart.
void part(ButtonTarget& a, ButtonTarget& b) {
  // Frames that overlap, such as a button inside another, have no gap to split and are left alone.
  // Past this check the frames lie apart or touch on at least one axis.
  if (!overlaps(a.target, b.target) || overlaps(a.frame, b.frame)) return;
  ButtonTarget& left = a.frame.maxX() <= b.frame.minX() ? a : b;
  ButtonTarget& right = &left == &a ? b : a;
  ButtonTarget& top = a.frame.maxY() <= b.frame.minY() ? a : b;
  ButtonTarget& bottom = &top == &a ? b : a;
  const double horizontalGap = right.frame.minX() - left.frame.maxX();
  const double verticalGap = bottom.frame.minY() - top.frame.maxY();
  // On an axis where the frames overlap the gap is negative, so the larger gap picks an axis that
  // truly separates them.
  if (horizontalGap >= verticalGap) {
    // Frames spanning 0 to 20 and 30 to 50 meet at 25: the left target ends there at the latest,
    // and the right one starts there at the earliest.
    const double middle = (left.frame.maxX() + right.frame.minX()) / 2;
    const Rect& l = left.target;
    const Rect& r = right.target;
    left.target = withEdges(l.minX(), l.minY(), std::min(l.maxX(), middle), l.maxY());
    right.target = withEdges(std::max(r.minX(), middle), r.minY(), r.maxX(), r.maxY());
  } else {
    const double middle = (top.frame.maxY() + bottom.frame.minY()) / 2;
    const Rect& t = top.target;
    const Rect& u = bottom.target;
    top.target = withEdges(t.minX(), t.minY(), t.maxX(), std::min(t.maxY(), middle));
    bottom.target = withEdges(u.minX(), std::max(u.minY(), middle), u.maxX(), u.maxY());
  }
}

}  // namespace

std::vector<ButtonTarget> buttonTargets(const LayoutTree& tree) {
  std::vector<ButtonTarget> buttons;
  collectButtons(tree.root, buttons);
  const Rect widget{{0, 0}, tree.widgetSize};
  for (auto& button : buttons) {
    // Growing can push a target past the widget's edge, so it is cut back to the widget's bounds.
    const Rect target = grown(button.frame);
    button.target =
        withEdges(std::max(target.minX(), widget.minX()), std::max(target.minY(), widget.minY()),
                  std::min(target.maxX(), widget.maxX()), std::min(target.maxY(), widget.maxY()));
  }
  // Each pair is parted once. Parting only moves edges inwards, so a later pair does not undo an
  // earlier one.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    for (std::size_t j = i + 1; j < buttons.size(); ++j) part(buttons[i], buttons[j]);
  }
  // A target never covers another button's drawn frame.
  for (auto& button : buttons) {
    for (const auto& other : buttons) {
      if (&other != &button && overlaps(button.target, other.frame) &&
          !overlaps(button.frame, other.frame)) {
        // The whole enlargement is dropped, not just the side that covers the other button.
        // Buttons whose frames already overlap are exempt.
        button.target = button.frame;
      }
    }
  }
  return buttons;
}

std::ostream& operator<<(std::ostream& out, const HitTestResult& result) {
  return out << (result.kind == HitTestResult::Kind::intent ? "intent " : "url ") << result.value;
}

std::optional<HitTestResult> hitTest(const LayoutTree& tree, Point point) {
  // The right and bottom edges count as outside: on a widget 158 wide, x = 158 hits nothing.
  if (!Rect{{0, 0}, tree.widgetSize}.contains(point)) return std::nullopt;
  // Buttons answer on every family; accessory families open no link.
  if (const LayoutBox* button = buttonAt(tree.root, point)) {
    return HitTestResult{HitTestResult::Kind::intent, *button->environment.buttonIntent};
  }
  // The first match in tree order wins, which matters where overlapping frames left their targets
  // unparted.
  for (const ButtonTarget& button : buttonTargets(tree)) {
    if (button.target.contains(point))
      return HitTestResult{HitTestResult::Kind::intent, button.intent};
  }
  if (isAccessory(tree.family) || !tree.widgetURL) return std::nullopt;
  return HitTestResult{HitTestResult::Kind::url, *tree.widgetURL};
}

}  // namespace platform
