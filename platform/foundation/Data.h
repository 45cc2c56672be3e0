#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class URL;

// An immutable-by-convention byte buffer.
class Data {
 public:
  Data() = default;
  explicit Data(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  static Data fromString(std::string_view text) {
    return Data(std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }
  std::string toString() const { return std::string(view()); }

  enum class WritingOptions {
    none,
    // Through a temporary file renamed into place: readers see the old or the new file whole.
    atomic,
  };
  // The whole file at a file URL; nothing when it is missing or cannot be read.
  static std::optional<Data> contentsOf(const URL& url);

  // For a file another process may have put in place.
  struct ReadingOptions {
    std::size_t maximumBytes;
  };
  // The whole file, read as a file: nothing, at once, when the path names a
  // symbolic link, a FIFO, a device, a directory or anything else but a regular
  // file, or a file longer than `options.maximumBytes`.
  static std::optional<Data> contentsOf(const URL& url, ReadingOptions options);
  // Writes the bytes to a file URL, replacing any earlier file; false on failure.
  bool write(const URL& url, WritingOptions options) const;

  bool operator==(const Data&) const = default;

 private:
  std::vector<std::uint8_t> bytes_;
};

inline std::ostream& operator<<(std::ostream& out, const Data& data) {
  return out << "Data(" << data.size() << " bytes)";
}

}  // namespace platform
