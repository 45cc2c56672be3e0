#pragma once

#include <ostream>

#include "platform/toolkit/Styles.h"
#include "widget-host/geometry/Rect.h"

namespace platform {

// A shape placed in a frame, as the canvas fills, strokes or clips it.
struct CanvasShape {
  enum class Kind { rectangle, roundedRectangle, capsule, circle };

  Kind kind = Kind::rectangle;
  Rect frame;
  double cornerRadius = 0;
  RoundedCornerStyle cornerStyle = RoundedCornerStyle::continuous;

  static CanvasShape rectangle(Rect frame) {
    return {Kind::rectangle, frame, 0, RoundedCornerStyle::circular};
  }
  static CanvasShape roundedRectangle(Rect frame, double radius, RoundedCornerStyle style) {
    return {Kind::roundedRectangle, frame, radius, style};
  }
  // Corners of half the shorter side.
  static CanvasShape capsule(Rect frame, RoundedCornerStyle style) {
    return {Kind::capsule, frame, 0, style};
  }
  // The largest circle centred in the frame.
  static CanvasShape circle(Rect frame) {
    return {Kind::circle, frame, 0, RoundedCornerStyle::circular};
  }
  // A toolkit shape filling `frame`.
  static CanvasShape fromShape(const Shape& shape, Rect frame);

  bool operator==(const CanvasShape&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CanvasShape& shape);

}  // namespace platform
