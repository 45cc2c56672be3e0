#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// A compiled gettext catalogue (a .mo file): translations by key.
class MessageCatalog {
 public:
  // No catalogue of the extension comes anywhere near this; a bigger file is refused.
  static constexpr std::size_t kMaximumBytes = 4 * 1024 * 1024;

  // The catalogue in the bytes, or nothing when they are not a whole, well-formed one.
  static std::optional<MessageCatalog> fromBytes(std::span<const std::uint8_t> bytes);
  // The catalogue in a regular file, or nothing (missing, not a file, too big, malformed).
  static std::optional<MessageCatalog> fromFile(const std::filesystem::path& path);

  // The translation of a key; nothing when the catalogue has none (or an empty one).
  std::optional<std::string> translation(std::string_view key) const;

 private:
  std::unordered_map<std::string, std::string> messages_;
};

}  // namespace platform
