/*
 * Resolves a string resource by looking its key up in the current string tables, with its default
 * value as the fallback.
 */
#include "platform/foundation/LocalizedStringResource.h"

#include <iomanip>

#include "platform/foundation/StringTables.h"

namespace platform {

std::string LocalizedStringResource::resolved() const {
  // The result is not stored, so each call looks the key up again.
  return StringTables::current().lookup(key_).value_or(defaultValue_);
}

std::ostream& operator<<(std::ostream& out, const LocalizedStringResource& resource) {
  return out << "LocalizedStringResource(key: " << std::quoted(resource.key())
             << ", default: " << std::quoted(resource.defaultValue()) << ")";
}

}  // namespace platform
