#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/foundation/LocalizedStringResource.h"
#include "platform/widgets/ControlWidgetButton.h"

namespace platform {

// A control registered under a kind, with one button and no configuration of
// its own. `displayName` and `description` return a copy with that text set.
class StaticControlConfiguration {
 public:
  StaticControlConfiguration(std::string kind, ControlWidgetButton content);

  const std::string& kind() const { return kind_; }
  const ControlWidgetButton& content() const { return content_; }
  // Shown where the user picks controls; nothing until set.
  const std::optional<LocalizedStringResource>& displayName() const { return displayName_; }
  const std::optional<LocalizedStringResource>& description() const { return description_; }

  // This configuration with its display name set.
  StaticControlConfiguration displayName(LocalizedStringResource name) const;
  // This configuration with its description set.
  StaticControlConfiguration description(LocalizedStringResource text) const;

 private:
  std::string kind_;
  ControlWidgetButton content_;
  std::optional<LocalizedStringResource> displayName_;
  std::optional<LocalizedStringResource> description_;
};

// The kind, the texts and the intent; the label is not built for printing.
std::ostream& operator<<(std::ostream& out, const StaticControlConfiguration& configuration);

}  // namespace platform
