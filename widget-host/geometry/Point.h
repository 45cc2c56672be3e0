#pragma once

#include <ostream>

namespace platform {

// A position in points, in the widget's coordinate space (y grows downwards).
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

}  // namespace platform
