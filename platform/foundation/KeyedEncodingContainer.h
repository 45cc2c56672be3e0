#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Date.h"

namespace platform {

class JSONEncoder;

// Write access to one JSON object being built: keys come out in the order
// they were first encoded. Throws EncodingError for values JSON cannot hold.
class KeyedEncodingContainer {
 public:
  KeyedEncodingContainer();
  ~KeyedEncodingContainer();
  KeyedEncodingContainer(KeyedEncodingContainer&&) noexcept;
  KeyedEncodingContainer& operator=(KeyedEncodingContainer&&) noexcept;

  void encode(std::string_view key, std::string_view value);
  // Without this a string literal would pick the bool overload.
  void encode(std::string_view key, const char* value) { encode(key, std::string_view(value)); }
  void encode(std::string_view key, bool value);
  // Throws EncodingError for NaN and infinities, which JSON has no form for.
  void encode(std::string_view key, double value);
  // As a number of seconds since 2001-01-01 00:00:00 UTC (the default date form).
  void encode(std::string_view key, Date value);
  // Leaves the key out when the value is absent.
  void encodeIfPresent(std::string_view key, const std::optional<std::string>& value);
  // An array of the given objects, in order.
  void encodeObjects(std::string_view key, std::vector<KeyedEncodingContainer> objects);

 private:
  friend class JSONEncoder;
  std::unique_ptr<nlohmann::ordered_json> object_;
};

}  // namespace platform
