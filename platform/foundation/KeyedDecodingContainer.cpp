/*
 * Reads typed values out of a parsed JSON object and turns an absent or mistyped one into a
 * DecodingError naming its path. The public constructor starts at the document's root, and
 * decodeObjects makes the containers nested below it. They share ownership of one document and
 * point into it, so descending copies no JSON. Getters for required values fetch through
 * required(), then check the type before converting.
 */
#include "platform/foundation/KeyedDecodingContainer.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"

namespace platform {

// object_ is taken from document_ because the parameter has already been moved from; this needs
// document_ declared before object_. The document must not be null.
KeyedDecodingContainer::KeyedDecodingContainer(std::shared_ptr<const nlohmann::json> document)
    : document_(std::move(document)), object_(document_.get()) {
  if (!object_->is_object()) throw DecodingError("expected a JSON object at the top level");
}

KeyedDecodingContainer::KeyedDecodingContainer(std::shared_ptr<const nlohmann::json> document,
                                               const nlohmann::json* object,
                                               std::shared_ptr<const std::string> arrayPath,
                                               std::size_t index)
    : document_(std::move(document)),
      object_(object),
      arrayPath_(std::move(arrayPath)),
      index_(index) {}

// Ends in a dot so that a key can be appended directly; empty at the root.
std::string KeyedDecodingContainer::codingPath() const {
  if (!arrayPath_) return {};
  return *arrayPath_ + "[" + std::to_string(index_) + "].";
}

const nlohmann::json& KeyedDecodingContainer::required(std::string_view key) const {
  const auto found = object_->find(key);
  if (found == object_->end() || found->is_null()) {
    throw DecodingError("missing value for key \"" + codingPath() + std::string(key) + "\"");
  }
  return *found;
}

void KeyedDecodingContainer::mismatch(std::string_view key, std::string_view expected) const {
  throw DecodingError("expected " + std::string(expected) + " for key \"" + codingPath() +
                      std::string(key) + "\"");
}

std::string KeyedDecodingContainer::decodeString(std::string_view key) const {
  const auto& value = required(key);
  if (!value.is_string()) mismatch(key, "a string");
  return value.get<std::string>();
}

std::optional<std::string> KeyedDecodingContainer::decodeStringIfPresent(
    std::string_view key) const {
  // Does not go through required(), since absence is a valid result here.
  const auto found = object_->find(key);
  if (found == object_->end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) mismatch(key, "a string or null");
  return found->get<std::string>();
}

bool KeyedDecodingContainer::decodeBool(std::string_view key) const {
  const auto& value = required(key);
  if (!value.is_boolean()) mismatch(key, "true or false");
  return value.get<bool>();
}

double KeyedDecodingContainer::decodeDouble(std::string_view key) const {
  const auto& value = required(key);
  // Integers pass too and are converted, so one beyond 2^53 may be rounded.
  if (!value.is_number()) mismatch(key, "a number");
  return value.get<double>();
}

Date KeyedDecodingContainer::decodeDate(std::string_view key) const {
  return Date(decodeDouble(key));
}

std::vector<KeyedDecodingContainer> KeyedDecodingContainer::decodeObjects(
    std::string_view key) const {
  const auto& value = required(key);
  if (!value.is_array()) mismatch(key, "an array");
  // Built once and shared by the elements. For key "b" inside element 2 of "a" it is "a[2].b", so
  // an error in element 1 there starts with "a[2].b[1].".
  const auto arrayPath = std::make_shared<const std::string>(codingPath() + std::string(key));
  std::vector<KeyedDecodingContainer> objects;
  objects.reserve(value.size());
  for (std::size_t index = 0; index < value.size(); ++index) {
    if (!value[index].is_object()) {
      throw DecodingError("expected an object at \"" + *arrayPath + "[" + std::to_string(index) +
                          "]\"");
    }
    // The raw pointer stays valid because the element also holds document_, which keeps the array
    // alive and unmodified through this const access.
    objects.push_back(KeyedDecodingContainer(document_, &value[index], arrayPath, index));
  }
  return objects;
}

}  // namespace platform
