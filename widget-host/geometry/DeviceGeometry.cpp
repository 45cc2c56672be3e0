/*
 * Keeps a fixed table of devices and answers lookups in it by name and by family. The table is
 * built on first use and lives until the program ends, so the references and pointers handed out
 * stay valid, and callers share them without owning them. The first entry doubles as the default
 * device, so the order of entries matters.
 */
#include "widget-host/geometry/DeviceGeometry.h"

#include <array>

namespace platform {
namespace {

// 16 pt: the home screen's default content margin. 22 pt: the corner of a
// home-screen widget, close to the platform's continuous ~21.7 pt.
constexpr double kHomeMargin = 16;
constexpr double kHomeCorner = 22;

FamilyGeometry home(double width, double height) {
  return FamilyGeometry{width, height, kHomeMargin, kHomeCorner, false};
}

FamilyGeometry accessory(double width, double height) {
  return FamilyGeometry{width, height, 0, 0, true};
}

// Published widget sizes of the two phone classes; the control surface's
// round button is about 64 pt on the smaller phone.
const std::array<DeviceGeometry, 2>& devices() {
  // The values are matched to fields by position: name, screen size, the six families from small
  // to inline, then the control. Neighbours often share a type, so two swapped entries would still
  // compile.
  static const std::array<DeviceGeometry, 2> table{
      DeviceGeometry{"phone-390", 390, 844, home(158, 158), home(338, 158), home(338, 354),
                     accessory(72, 72), accessory(160, 72), accessory(234, 26),
                     ControlGeometry{64, 26, 88, 6, 12}},
      DeviceGeometry{"phone-430", 430, 932, home(170, 170), home(364, 170), home(364, 382),
                     accessory(76, 76), accessory(172, 76), accessory(257, 26),
                     ControlGeometry{68, 28, 92, 6, 12}},
  };
  return table;
}

}  // namespace

const FamilyGeometry& DeviceGeometry::family(WidgetFamily family) const {
  switch (family) {
    case WidgetFamily::systemSmall:
      return small;
    case WidgetFamily::systemMedium:
      return medium;
    case WidgetFamily::systemLarge:
      return large;
    case WidgetFamily::accessoryCircular:
      return circular;
    case WidgetFamily::accessoryRectangular:
      return rectangular;
    case WidgetFamily::accessoryInline:
      return inlineAccessory;
    case WidgetFamily::unknown:
      break;
  }
  // The unknown family breaks out of the switch to here, and so does a value that no case names,
  // so the caller gets a usable geometry either way.
  return medium;
}

const DeviceGeometry& DeviceGeometry::standard() { return devices().front(); }

// The match is exact, case included. The pointer leads into the shared table, so the caller must
// not delete it.
const DeviceGeometry* DeviceGeometry::named(std::string_view name) {
  for (const DeviceGeometry& device : devices()) {
    if (device.name == name) return &device;
  }
  return nullptr;
}

std::vector<std::string> DeviceGeometry::names() {
  std::vector<std::string> result;
  for (const DeviceGeometry& device : devices()) result.push_back(device.name);
  return result;
}

std::ostream& operator<<(std::ostream& out, const FamilyGeometry& geometry) {
  return out << geometry.widthPoints << "x" << geometry.heightPoints << " margin "
             << geometry.contentMarginPoints << " corner " << geometry.cornerRadiusPoints
             << (geometry.isAccessory ? " accessory" : "");
}

std::ostream& operator<<(std::ostream& out, const DeviceGeometry& device) {
  return out << device.name << " (" << device.screenWidthPoints << "x" << device.screenHeightPoints
             << ")";
}

}  // namespace platform
