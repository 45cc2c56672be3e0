#pragma once

#include <ostream>

namespace platform {

// A colour as painted: components in 0...1, straight (not premultiplied) alpha.
struct RGBAColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // From 8-bit components, e.g. fromBytes(0x8E, 0x8E, 0x93).
  static constexpr RGBAColor fromBytes(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  // The same colour with its alpha multiplied by `factor`.
  constexpr RGBAColor multipliedAlpha(double factor) const {
    return {red, green, blue, alpha * factor};
  }

  bool operator==(const RGBAColor&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RGBAColor& color) {
  return out << "rgba(" << color.red << ", " << color.green << ", " << color.blue << ", "
             << color.alpha << ")";
}

}  // namespace platform
