#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/host/geometry/Point.h"
#include "platform/host/layout/LayoutTree.h"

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

// The innermost button under the point; else, on a home-screen widget, its
// widgetURL; else nothing (accessories, or a point outside the widget).
std::optional<HitTestResult> hitTest(const LayoutTree& tree, Point point);

}  // namespace platform
