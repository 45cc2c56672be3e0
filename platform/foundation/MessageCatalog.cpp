#include "platform/foundation/MessageCatalog.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace platform {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;

// Reads the catalogue's 32-bit words in the byte order its magic number shows.
class Words {
 public:
  Words(std::span<const std::uint8_t> bytes, bool bigEndian)
      : bytes_(bytes), bigEndian_(bigEndian) {}

  std::optional<std::uint32_t> at(std::uint64_t offset) const {
    if (offset + 4 > bytes_.size()) return std::nullopt;
    const std::uint8_t* p = bytes_.data() + offset;
    return bigEndian_ ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                         std::uint32_t{p[2]} << 8 | p[3])
                      : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                         std::uint32_t{p[1]} << 8 | p[0]);
  }

  struct Span {
    std::uint32_t offset, length;
  };
  // The string of a descriptor (length, offset) in a table; it must end in a NUL inside the file.
  std::optional<Span> string(std::uint64_t table, std::uint32_t index) const {
    const auto length = at(table + std::uint64_t{index} * 8);
    const auto offset = at(table + std::uint64_t{index} * 8 + 4);
    if (!length || !offset) return std::nullopt;
    const std::uint64_t end = std::uint64_t{*offset} + *length;
    if (end >= bytes_.size() || bytes_[end] != 0) return std::nullopt;
    return Span{*offset, *length};
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool bigEndian_;
};

}  // namespace

std::optional<MessageCatalog> MessageCatalog::fromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 28 || bytes.size() > kMaximumBytes) return std::nullopt;
  const Words little(bytes, false);
  const std::uint32_t magic = *little.at(0);
  if (magic != kMagic && magic != kSwappedMagic) return std::nullopt;
  const Words words(bytes, magic == kSwappedMagic);
  // Major revision 0 or 1; both keep the tables below as they are.
  if ((*words.at(4) >> 16) > 1) return std::nullopt;
  const std::uint32_t count = *words.at(8);
  const std::uint32_t originals = *words.at(12);
  const std::uint32_t translations = *words.at(16);
  if (std::uint64_t{count} * 8 > bytes.size()) return std::nullopt;
  MessageCatalog catalog;
  catalog.bytes_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  catalog.messages_.reserve(count);
  // Strings laid out one after another, as a compiler writes them, fill no more than the file:
  // a catalogue whose descriptors point at one string many times is refused before it costs more.
  std::uint64_t stringBytes = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto key = words.string(originals, i);
    const auto value = words.string(translations, i);
    if (!key || !value) return std::nullopt;
    stringBytes += std::uint64_t{key->length} + 1 + value->length + 1;
    if (stringBytes > bytes.size()) return std::nullopt;
    Message message{key->offset, key->length, value->offset, value->length};
    // Keys ascend strictly, compared up to a plural entry's first NUL as the compilers sort them.
    if (!catalog.messages_.empty() &&
        !(catalog.key(catalog.messages_.back()) < catalog.key(message)))
      return std::nullopt;
    catalog.messages_.push_back(message);
  }
  return catalog;
}

std::optional<MessageCatalog> MessageCatalog::fromFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  char buffer[16384];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + file.gcount());
    if (bytes.size() > kMaximumBytes) return std::nullopt;
  }
  return fromBytes(bytes);
}

std::string_view MessageCatalog::key(const Message& message) const {
  const std::string_view whole(bytes_.data() + message.keyOffset, message.keyLength);
  // A plural entry holds its forms after NULs: the key is the first.
  return whole.substr(0, whole.find('\0'));
}

std::optional<std::string> MessageCatalog::translation(std::string_view wanted) const {
  const auto found = std::lower_bound(
      messages_.begin(), messages_.end(), wanted,
      [this](const Message& message, std::string_view text) { return key(message) < text; });
  if (found == messages_.end() || key(*found) != wanted) return std::nullopt;
  std::string_view value(bytes_.data() + found->valueOffset, found->valueLength);
  value = value.substr(0, value.find('\0'));
  // The empty key holds the catalogue's header, not a translation; an empty one is none.
  if (wanted.empty() || value.empty()) return std::nullopt;
  return std::string(value);
}

}  // namespace platform
