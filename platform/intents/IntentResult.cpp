/*
 * Prints a fixed text, since the result carries no value.
 */
#include "platform/intents/IntentResult.h"

namespace platform {

std::ostream& operator<<(std::ostream& out, const IntentResult& /*result*/) {
  return out << "IntentResult()";
}

}  // namespace platform
