/*
 * Works out the lock screen's rectangles from a device's sizes and a number of controls. Heights
 * down the screen are fixed distances from its top, or from its bottom for the controls, while
 * both rows are centred across its width. Everything is placed left to right first; right to left
 * then reflects the finished rectangles.
 */
#include "widget-host/geometry/LockScreenLayout.h"

namespace platform {
namespace {

// The date's line starts under the status bar; the clock's digits under it;
// the accessories' row a little below the digits.
constexpr double kDateLineTop = 64;
constexpr double kDateLineHeight = 28;
constexpr double kClockTop = 100;
constexpr double kClockHeight = 112;
constexpr double kAccessoryRowTop = 226;
constexpr double kAccessoryGap = 12;
// The controls' row: its top this far above the screen's bottom, the controls this far apart.
constexpr double kControlsFromBottom = 140;
constexpr double kControlGap = 16;

}  // namespace

LockScreenLayout LockScreenLayout::of(const DeviceGeometry& device, std::size_t controlCount,
                                      LayoutDirection direction) {
  const double width = device.screenWidthPoints;
  LockScreenLayout layout;
  layout.dateLine = Rect{{0, kDateLineTop}, {width, kDateLineHeight}};
  layout.clock = Rect{{0, kClockTop}, {width, kClockHeight}};
  const FamilyGeometry& circular = device.circular;
  const FamilyGeometry& rectangular = device.rectangular;
  // Centres the two accessories and their gap as one block: on a 390-point screen (390 - 72 - 12 -
  // 160) / 2 = 73, so the circular one spans 73 to 145 and the rectangular one 157 to 317.
  const double rowStart =
      (width - circular.widthPoints - kAccessoryGap - rectangular.widthPoints) / 2;
  layout.circular =
      Rect{{rowStart, kAccessoryRowTop}, {circular.widthPoints, circular.heightPoints}};
  layout.rectangular = Rect{{rowStart + circular.widthPoints + kAccessoryGap, kAccessoryRowTop},
                            {rectangular.widthPoints, rectangular.heightPoints}};
  const double controlWidth = device.control.widthPoints();
  const double count = static_cast<double>(controlCount);
  // The count is a double here so that count - 1 cannot wrap round at zero controls. Two controls
  // 88 wide on a 390-point screen start at (390 - 176 - 16) / 2 = 99.
  const double controlsStart = (width - count * controlWidth - (count - 1) * kControlGap) / 2;
  for (std::size_t i = 0; i < controlCount; ++i) {
    layout.controls.push_back(
        Rect{{controlsStart + static_cast<double>(i) * (controlWidth + kControlGap),
              device.screenHeightPoints - kControlsFromBottom},
             {controlWidth, device.control.heightPoints()}});
  }
  if (direction == LayoutDirection::rightToLeft) {
    // The old right edge, measured from the screen's right, becomes the new left edge: 73 to 145
    // turns into 245 to 317 on a 390-point screen. The date's line and the clock span the whole
    // width, so they need no mirroring.
    const auto mirror = [width](Rect& rect) { rect.origin.x = width - rect.maxX(); };
    mirror(layout.circular);
    mirror(layout.rectangular);
    for (Rect& control : layout.controls) mirror(control);
  }
  return layout;
}

}  // namespace platform
