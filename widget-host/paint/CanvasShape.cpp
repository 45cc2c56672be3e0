/*
 * Places a toolkit shape in a frame as the canvas's own shape, and prints such shapes as text.
 */
#include "widget-host/paint/CanvasShape.h"

namespace platform {

CanvasShape CanvasShape::fromShape(const Shape& shape, Rect frame) {
  switch (shape.kind()) {
    case Shape::Kind::roundedRectangle:
      return roundedRectangle(frame, shape.cornerRadius(), shape.style());
    case Shape::Kind::capsule:
      return capsule(frame, shape.style());
    case Shape::Kind::circle:
      return circle(frame);
  }
  // A kind with no case above becomes the plain frame.
  return rectangle(frame);
}

std::ostream& operator<<(std::ostream& out, const CanvasShape& shape) {
  // Indexed by Kind's value, so the names must keep the enum's order.
  static constexpr const char* kNames[] = {"rectangle", "roundedRectangle", "capsule", "circle"};
  return out << kNames[static_cast<int>(shape.kind)] << " " << shape.frame << " r"
             << shape.cornerRadius << " " << toString(shape.cornerStyle);
}

}  // namespace platform
