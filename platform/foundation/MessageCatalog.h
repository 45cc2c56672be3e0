#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A compiled gettext catalogue (a .mo file): translations by key. It is read in time linear in its
// size and held in little more than its bytes: its keys must come sorted, as the compilers write
// them, and its strings must not add up to more than the file, so that none is read twice.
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
  // Where a key or its translation lies in `bytes_`.
  struct Message {
    std::uint32_t keyOffset, keyLength, valueOffset, valueLength;
  };
  std::string_view key(const Message& message) const;

  std::string bytes_;
  std::vector<Message> messages_;  // by key, ascending
};

}  // namespace platform
