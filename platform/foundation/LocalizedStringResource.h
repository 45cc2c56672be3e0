#pragma once

#include <ostream>
#include <string>

namespace platform {

// A fixed, translatable text resource: a lookup key and the text shown when no
// translation exists. A resource made from a literal uses it as both.
class LocalizedStringResource {
 public:
  explicit LocalizedStringResource(std::string literal) : key_(literal), defaultValue_(literal) {}

  const std::string& key() const { return key_; }
  const std::string& defaultValue() const { return defaultValue_; }
  // The text to show: the key's translation in the current string tables, else the default value.
  std::string resolved() const;

  bool operator==(const LocalizedStringResource&) const = default;

 private:
  std::string key_;
  std::string defaultValue_;
};

std::ostream& operator<<(std::ostream& out, const LocalizedStringResource& resource);

}  // namespace platform
