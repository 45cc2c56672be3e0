#pragma once

#include "platform/toolkit/Styles.h"
#include "widget-host/paint/RGBAColor.h"

namespace platform {

// The values the host paints the platform's colours with. Widgets are drawn
// in the dark appearance (their container background is black).
struct ColorPalette {
  // black #000000, white #FFFFFF, gray #8E8E93, yellow #FFD60A,
  // secondary #EBEBF5 at 0.6 (the dark secondary label), accent #0A84FF.
  static RGBAColor resolve(const Color& color);

  // What a hierarchical secondary style keeps of the foreground's alpha.
  static constexpr double kSecondaryOpacity = 0.6;
  // The foreground when nothing sets one: the dark appearance's primary label.
  static constexpr RGBAColor kDefaultForeground{1, 1, 1, 1};
  // A progress track and a gauge ring behind their fill, from the foreground.
  static constexpr double kTrackOpacity = 0.2;
  // A divider's line, from the foreground.
  static constexpr double kDividerOpacity = 0.25;
};

}  // namespace platform
