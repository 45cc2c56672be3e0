#pragma once

#include <utility>

#include "platform/foundation/Data.h"
#include "platform/foundation/KeyedEncodingContainer.h"

namespace platform {

// The platform's JSON writer in its default settings: compact UTF-8 text,
// keys in encoding order, dates as seconds since the reference date.
class JSONEncoder {
 public:
  // The JSON text of the object that `encodeObject(value, container)` fills;
  // throws EncodingError.
  template <class T, class EncodeObject>
  Data encode(const T& value, EncodeObject&& encodeObject) const {
    KeyedEncodingContainer container;
    std::forward<EncodeObject>(encodeObject)(value, container);
    return serialize(container);
  }

 private:
  static Data serialize(const KeyedEncodingContainer& container);
};

}  // namespace platform
