#pragma once

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/WidgetFamily.h"

namespace platform {

// How one widget family is laid out and framed on a device.
struct FamilyGeometry {
  double widthPoints;
  double heightPoints;
  // Inset of the content from the widget's edges on every side.
  double contentMarginPoints;
  // Continuous corner radius that clips the container background; 0: none.
  double cornerRadiusPoints;
  // Lock-screen families: drawn in white over the wallpaper, no container background.
  bool isAccessory;

  bool operator==(const FamilyGeometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FamilyGeometry& geometry);

// How a control widget is drawn on the device's control surfaces: a round
// button with its symbol and the label text beneath.
struct ControlGeometry {
  double buttonDiameterPoints;
  double symbolSizePoints;
  double labelWidthPoints;
  double labelGapPoints;
  double labelSizePoints;

  // A title's line is this many times its size; a title takes up to two.
  static constexpr double kLabelLineHeight = 1.3;
  static constexpr int kLabelLines = 2;

  // The width the control takes on its surface: its button or its label, the wider.
  double widthPoints() const { return std::max(buttonDiameterPoints, labelWidthPoints); }
  // Its height: the button, the gap and room for the title's lines.
  double heightPoints() const {
    return buttonDiameterPoints + labelGapPoints + kLabelLines * labelSizePoints * kLabelLineHeight;
  }

  bool operator==(const ControlGeometry&) const = default;
};

// One simulated phone: its screen and the geometry of every family on it.
struct DeviceGeometry {
  std::string name;
  double screenWidthPoints;
  double screenHeightPoints;
  FamilyGeometry small;
  FamilyGeometry medium;
  FamilyGeometry large;
  FamilyGeometry circular;
  FamilyGeometry rectangular;
  FamilyGeometry inlineAccessory;
  ControlGeometry control;

  // The geometry of a family; a family the platform does not know is drawn medium.
  const FamilyGeometry& family(WidgetFamily family) const;

  // The default device, "phone-390" (390×844 points).
  static const DeviceGeometry& standard();
  // A device by name, or nothing when there is none of that name.
  static const DeviceGeometry* named(std::string_view name);
  // The names of every device, the default first.
  static std::vector<std::string> names();

  bool operator==(const DeviceGeometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DeviceGeometry& device);

}  // namespace platform
