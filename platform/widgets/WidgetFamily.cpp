/*
 * Translates widget families to and from their spelled names through one table, so both directions
 * agree as long as each family has a row.
 */
#include "platform/widgets/WidgetFamily.h"

#include <array>
#include <utility>

namespace platform {
namespace {

constexpr std::array<std::pair<WidgetFamily, std::string_view>, 7> kNames{{
    {WidgetFamily::systemSmall, "systemSmall"},
    {WidgetFamily::systemMedium, "systemMedium"},
    {WidgetFamily::systemLarge, "systemLarge"},
    {WidgetFamily::accessoryCircular, "accessoryCircular"},
    {WidgetFamily::accessoryRectangular, "accessoryRectangular"},
    {WidgetFamily::accessoryInline, "accessoryInline"},
    {WidgetFamily::unknown, "unknown"},
}};

}  // namespace

std::string_view toString(WidgetFamily family) {
  for (const auto& [value, name] : kNames) {
    if (value == family) return name;
  }
  // Reached by a value without a row, which then reads back as `unknown`, not as itself.
  return "unknown";
}

std::optional<WidgetFamily> widgetFamilyFromString(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    if (text == name) return value;
  }
  // Matching is exact: "unknown" yields a family, "systemsmall" nothing.
  return std::nullopt;
}

}  // namespace platform
