#pragma once

#include <ostream>

#include "platform/widgets/WidgetFamily.h"

namespace platform {

// What the host tells a provider about the widget it asks for.
struct TimelineProviderContext {
  // The widget's size on screen, in points.
  struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
  };

  WidgetFamily family = WidgetFamily::systemMedium;
  // True when the entry is for the widget gallery rather than the home screen.
  bool isPreview = false;
  Size displaySize;

  bool operator==(const TimelineProviderContext&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TimelineProviderContext& context) {
  return out << "TimelineProviderContext{family: " << context.family
             << ", isPreview: " << (context.isPreview ? "true" : "false")
             << ", displaySize: " << context.displaySize.width << "x" << context.displaySize.height
             << "}";
}

}  // namespace platform
