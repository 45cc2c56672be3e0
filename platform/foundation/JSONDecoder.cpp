#include "platform/foundation/JSONDecoder.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONParser.h"

namespace platform {

KeyedDecodingContainer JSONDecoder::topLevelContainer(const Data& data) {
  return KeyedDecodingContainer(std::make_shared<const nlohmann::json>(parseJSONText(data.view())));
}

}  // namespace platform
