#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Date.h"

namespace platform {

// Read access to one JSON object by key, with the platform reader's default
// rules: keys in any order, unknown keys ignored, a required key that is
// missing, null or of another JSON type fails with DecodingError.
class KeyedDecodingContainer {
 public:
  // The top-level value of `document`; throws DecodingError unless it is an object.
  explicit KeyedDecodingContainer(std::shared_ptr<const nlohmann::json> document);

  std::string decodeString(std::string_view key) const;
  // Absent when the key is missing or null; any other non-string fails.
  std::optional<std::string> decodeStringIfPresent(std::string_view key) const;
  bool decodeBool(std::string_view key) const;
  // Any JSON number, with or without a fraction.
  double decodeDouble(std::string_view key) const;
  // A number of seconds since 2001-01-01 00:00:00 UTC (the default date form).
  Date decodeDate(std::string_view key) const;
  // The elements of a required array, each of which must be an object.
  std::vector<KeyedDecodingContainer> decodeObjects(std::string_view key) const;

 private:
  KeyedDecodingContainer(std::shared_ptr<const nlohmann::json> document,
                         const nlohmann::json* object, std::shared_ptr<const std::string> arrayPath,
                         std::size_t index);
  // Where this object sits, for error messages ("upcomingTracks[2].").
  std::string codingPath() const;
  const nlohmann::json& required(std::string_view key) const;
  [[noreturn]] void mismatch(std::string_view key, std::string_view expected) const;

  // Keeps the parsed document alive for the containers nested in it.
  std::shared_ptr<const nlohmann::json> document_;
  const nlohmann::json* object_;
  // For an element of an array, the array's path and the element's index:
  // the path is spelt out only for an error, not for every element.
  std::shared_ptr<const std::string> arrayPath_;
  std::size_t index_ = 0;
};

}  // namespace platform
