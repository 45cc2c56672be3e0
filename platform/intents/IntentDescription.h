#pragma once

#include <ostream>
#include <utility>

#include "platform/foundation/LocalizedStringResource.h"

namespace platform {

// The description the intent system shows for an intent type.
class IntentDescription {
 public:
  explicit IntentDescription(LocalizedStringResource descriptionText)
      : descriptionText_(std::move(descriptionText)) {}

  const LocalizedStringResource& descriptionText() const { return descriptionText_; }

  bool operator==(const IntentDescription&) const = default;

 private:
  LocalizedStringResource descriptionText_;
};

std::ostream& operator<<(std::ostream& out, const IntentDescription& description);

}  // namespace platform
