/*
 * Looks up a fixed RGBA value for a named toolkit colour, then applies the colour's own opacity to
 * it.
 */
#include "widget-host/paint/ColorPalette.h"

namespace platform {

RGBAColor ColorPalette::resolve(const Color& color) {
  RGBAColor base;
  switch (color.name()) {
    case Color::Name::black:
      base = RGBAColor::fromBytes(0x00, 0x00, 0x00);
      break;
    case Color::Name::white:
      base = RGBAColor::fromBytes(0xFF, 0xFF, 0xFF);
      break;
    case Color::Name::gray:
      base = RGBAColor::fromBytes(0x8E, 0x8E, 0x93);
      break;
    case Color::Name::yellow:
      base = RGBAColor::fromBytes(0xFF, 0xD6, 0x0A);
      break;
    case Color::Name::secondary:
      base = RGBAColor::fromBytes(0xEB, 0xEB, 0xF5, 0.6);
      break;
    case Color::Name::accent:
      base = RGBAColor::fromBytes(0x0A, 0x84, 0xFF);
      break;
  }
  // Multiplied, not replaced, so a base that is already translucent stays so: secondary at opacity
  // 0.5 ends at 0.6 * 0.5 = 0.3.
  return base.multipliedAlpha(color.opacityValue());
}

}  // namespace platform
