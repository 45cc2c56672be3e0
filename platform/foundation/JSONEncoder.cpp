#include "platform/foundation/JSONEncoder.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"

namespace platform {

Data JSONEncoder::serialize(const KeyedEncodingContainer& container) {
  try {
    // The strict error handler refuses text that is not UTF-8.
    return Data::fromString(container.object_->dump());
  } catch (const nlohmann::json::exception& error) {
    throw EncodingError(error.what());
  }
}

}  // namespace platform
