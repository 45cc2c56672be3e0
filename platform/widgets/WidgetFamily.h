#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// The sizes and shapes a widget can be drawn in. `unknown` stands for a
// family the platform may add later and a widget does not declare.
enum class WidgetFamily {
  systemSmall,
  systemMedium,
  systemLarge,
  accessoryCircular,
  accessoryRectangular,
  accessoryInline,
  unknown,
};

// "systemSmall", ... as the platform spells them.
std::string_view toString(WidgetFamily family);
// Nothing for a name that is not a family.
std::optional<WidgetFamily> widgetFamilyFromString(std::string_view name);

inline std::ostream& operator<<(std::ostream& out, WidgetFamily family) {
  return out << toString(family);
}

}  // namespace platform
