#include "platform/foundation/LocalizedStringResource.h"

#include <iomanip>

namespace platform {

std::ostream& operator<<(std::ostream& out, const LocalizedStringResource& resource) {
  return out << "LocalizedStringResource(key: " << std::quoted(resource.key())
             << ", default: " << std::quoted(resource.defaultValue()) << ")";
}

}  // namespace platform
