#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "widget-host/geometry/Point.h"
#include "widget-host/layout/LayoutTree.h"

namespace platform {

// What a tap reaches: a button's intent, or the widget's deep link.
struct HitTestResult {
  enum class Kind { intent, url };
  Kind kind;
  // The intent's type name, or the URL.
  std::string value;
  bool operator==(const HitTestResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HitTestResult& result);

// A button as a tap finds it: its drawn frame, and the larger target that
// answers taps, grown towards the platform's minimum target where that takes
// room from no other button and stays inside the widget.
struct ButtonTarget {
  std::string intent;
  Rect frame;
  Rect target;
  bool operator==(const ButtonTarget&) const = default;
};

// 44 pt: the platform's smallest comfortable tap target.
constexpr double kMinimumTargetPoints = 44;

// Every button of the widget, in painting order, with its target.
std::vector<ButtonTarget> buttonTargets(const LayoutTree& tree);

// The innermost button under the point; else the button whose enlarged target
// holds it; else, on a home-screen widget, its widgetURL; else nothing
// (accessories, or a point outside the widget).
std::optional<HitTestResult> hitTest(const LayoutTree& tree, Point point);

}  // namespace platform
