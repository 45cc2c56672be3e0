#pragma once

#include <utility>

#include "platform/foundation/Data.h"
#include "platform/foundation/KeyedDecodingContainer.h"

namespace platform {

// The platform's JSON reader in its default settings (see KeyedDecodingContainer
// and parseJSONText for its rules).
class JSONDecoder {
 public:
  // What `decodeObject(container)` makes of the top-level JSON object in
  // `data`; throws DecodingError.
  template <class DecodeObject>
  auto decode(const Data& data, DecodeObject&& decodeObject) const {
    return std::forward<DecodeObject>(decodeObject)(topLevelContainer(data));
  }

 private:
  static KeyedDecodingContainer topLevelContainer(const Data& data);
};

}  // namespace platform
