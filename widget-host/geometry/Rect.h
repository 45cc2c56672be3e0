#pragma once

#include <ostream>

#include "widget-host/geometry/Point.h"
#include "widget-host/geometry/Size.h"

namespace platform {

// An axis-aligned rectangle in points: origin at the top-leading corner.
struct Rect {
  Point origin;
  Size size;

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  // Edges included on the leading and top sides only, so neighbours never share a point.
  bool contains(Point point) const {
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
  }
  Rect offsetBy(double dx, double dy) const { return Rect{{origin.x + dx, origin.y + dy}, size}; }
  bool operator==(const Rect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "{" << rect.origin << " " << rect.size << "}";
}

}  // namespace platform
