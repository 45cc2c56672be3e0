#pragma once

#include <cstddef>
#include <vector>

#include "platform/toolkit/LayoutDirection.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/geometry/Rect.h"

namespace platform {

// Where a phone's lock screen puts things, in points from its top-left
// corner: the date's line, with the inline accessory after the date; the
// clock under it; the circular and rectangular accessories in one row under
// the clock; the controls in a row above the home indicator. Right to left
// the row and the controls are mirrored: the first comes at the right.
struct LockScreenLayout {
  // The date's line, the whole width of the screen: the date and the inline accessory share it.
  Rect dateLine;
  Rect clock;
  Rect circular;
  Rect rectangular;
  std::vector<Rect> controls;

  // The layout on a device for that many controls, in a layout direction.
  static LockScreenLayout of(const DeviceGeometry& device, std::size_t controlCount,
                             LayoutDirection direction = LayoutDirection::leftToRight);
};

}  // namespace platform
