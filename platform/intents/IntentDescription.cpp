/*
 * Streams a description as its text wrapped in the type's name.
 */
#include "platform/intents/IntentDescription.h"

namespace platform {

std::ostream& operator<<(std::ostream& out, const IntentDescription& description) {
  return out << "IntentDescription(" << description.descriptionText() << ")";
}

}  // namespace platform
