/*
 * Builds a control's configuration by value: each setter copies the whole object, replaces one
 * text in the copy and returns it, so calls can be chained and the receiver stays as it was.
 * Printing reads the result back through the public getters.
 */
#include "platform/widgets/StaticControlConfiguration.h"

#include <iomanip>
#include <utility>

namespace platform {
namespace {

void printOptional(std::ostream& out, const std::optional<LocalizedStringResource>& text) {
  if (text) {
    out << *text;
  } else {
    out << "none";
  }
}

}  // namespace

StaticControlConfiguration::StaticControlConfiguration(std::string kind,
                                                       ControlWidgetButton content)
    : kind_(std::move(kind)), content_(std::move(content)) {}

StaticControlConfiguration StaticControlConfiguration::displayName(
    LocalizedStringResource name) const {
  StaticControlConfiguration copy = *this;
  copy.displayName_ = std::move(name);
  return copy;
}

StaticControlConfiguration StaticControlConfiguration::description(
    LocalizedStringResource text) const {
  StaticControlConfiguration copy = *this;
  copy.description_ = std::move(text);
  return copy;
}

// The kind is quoted and escaped, while a text not yet set prints as none without quotes. A new
// configuration therefore shows "displayName: none, description: none".
std::ostream& operator<<(std::ostream& out, const StaticControlConfiguration& configuration) {
  out << "StaticControlConfiguration(kind: " << std::quoted(configuration.kind())
      << ", displayName: ";
  printOptional(out, configuration.displayName());
  out << ", description: ";
  printOptional(out, configuration.description());
  return out << ", intent: " << configuration.content().intentTypeName() << ")";
}

}  // namespace platform
