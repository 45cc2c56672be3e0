/*
 * Builds one JSON object in memory, keeping keys in insertion order. The overloads write straight
 * into object_; encoding a key again replaces its value but keeps its place. Nested objects are
 * built as separate containers, then moved into their parent by encodeObjects.
 */
#include "platform/foundation/KeyedEncodingContainer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"

namespace platform {

KeyedEncodingContainer::KeyedEncodingContainer()
    : object_(std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object())) {}

// Defaulted here, where ordered_json is a complete type, as unique_ptr needs to delete it. A
// moved-from container holds null and must not be encoded into.
KeyedEncodingContainer::~KeyedEncodingContainer() = default;
KeyedEncodingContainer::KeyedEncodingContainer(KeyedEncodingContainer&&) noexcept = default;
KeyedEncodingContainer& KeyedEncodingContainer::operator=(KeyedEncodingContainer&&) noexcept =
    default;

void KeyedEncodingContainer::encode(std::string_view key, std::string_view value) {
  (*object_)[std::string(key)] = std::string(value);
}

void KeyedEncodingContainer::encode(std::string_view key, bool value) {
  (*object_)[std::string(key)] = value;
}

void KeyedEncodingContainer::encode(std::string_view key, double value) {
  // Checked before the write, so a refused value leaves the object unchanged.
  if (!std::isfinite(value)) {
    throw EncodingError("non-finite number for key \"" + std::string(key) + "\"");
  }
  (*object_)[std::string(key)] = value;
}

void KeyedEncodingContainer::encode(std::string_view key, Date value) {
  // Goes through the double overload, so a non-finite date is refused too.
  encode(key, value.timeIntervalSinceReferenceDate());
}

void KeyedEncodingContainer::encodeIfPresent(std::string_view key,
                                             const std::optional<std::string>& value) {
  if (value) encode(key, std::string_view(*value));
}

void KeyedEncodingContainer::encodeObjects(std::string_view key,
                                           std::vector<KeyedEncodingContainer> objects) {
  auto array = nlohmann::ordered_json::array();
  for (auto& object : objects) array.push_back(std::move(*object.object_));
  (*object_)[std::string(key)] = std::move(array);
}

}  // namespace platform
