#include "platform/foundation/JSONDecoder.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONParser.h"

namespace platform {

KeyedDecodingContainer JSONDecoder::topLevelContainer(const Data& data) {
  // Released without allocating, so running out of memory while decoding the
  // document gives an exception to catch rather than an abort while unwinding.
  const auto release = [](nlohmann::json* document) {
    releaseJSON(*document);
    delete document;
  };
  return KeyedDecodingContainer(std::shared_ptr<const nlohmann::json>(
      new nlohmann::json(parseJSONText(data.view())), release));
}

}  // namespace platform
