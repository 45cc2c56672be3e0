#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FileDescriptor;
class URL;
struct FileReading;

// An immutable byte buffer. Copies share one buffer, so handing bytes on costs
// nothing. A large file read with `contentsOf` stays in the file until its
// bytes are asked for: `copyBytes` reads pieces of it (a decoder streams a
// 50 MB cover with a few kilobytes of memory), and `bytes`, `data` and `view`
// read it whole once, on first use.
class Data {
 public:
  Data() = default;
  explicit Data(std::vector<std::uint8_t> bytes);
  static Data fromString(std::string_view text) {
    return Data(std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  const std::vector<std::uint8_t>& bytes() const;
  const std::uint8_t* data() const { return bytes().data(); }
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  std::string_view view() const { return {reinterpret_cast<const char*>(data()), bytes().size()}; }
  std::string toString() const { return std::string(view()); }
  // Copies up to `count` bytes from `offset` on into `destination`; how many
  // were copied (fewer only at the end, or when a file cannot be read).
  std::size_t copyBytes(std::size_t offset, std::uint8_t* destination, std::size_t count) const;

  enum class WritingOptions {
    none,
    // Through a temporary file renamed into place: readers see the old or the new file whole.
    atomic,
  };
  // The whole file at a file URL; nothing when it is missing or cannot be read.
  // A file of kFileBackedBytes or more is kept open and read when used: the
  // bytes are those of the file as opened, which an atomic writer never
  // changes (it replaces the file with another).
  static std::optional<Data> contentsOf(const URL& url);

  // For a file another process may have put in place.
  struct ReadingOptions {
    std::size_t maximumBytes;
    // Also refuses a symbolic link on the way to the file, not only at its end.
    bool refusesLinksOnTheWay = false;
  };
  // The whole file, read as a file: nothing, at once, when the path names a
  // symbolic link, a FIFO, a device, a directory or anything else but a regular
  // file, or a file longer than `options.maximumBytes`.
  static std::optional<Data> contentsOf(const URL& url, ReadingOptions options);
  // The same, saying why when nothing is read.
  static FileReading readFile(const URL& url, ReadingOptions options);
  // Writes the bytes to a file URL, replacing any earlier file; false on failure.
  bool write(const URL& url, WritingOptions options) const;

  static constexpr std::size_t kFileBackedBytes = std::size_t{1024} * 1024;

  bool operator==(const Data& other) const;

 private:
  struct Storage;
  explicit Data(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}
  // The opened file, kept open (taken from `file`) or read whole.
  static std::optional<Data> readOpened(FileDescriptor& file, bool regular, std::size_t size,
                                        std::size_t maximumBytes);

  std::shared_ptr<const Storage> storage_;
};

// A file read as a file: its bytes, or why there are none.
struct FileReading {
  std::optional<Data> data;
  std::string problem;  // empty when the file was read
};

inline std::ostream& operator<<(std::ostream& out, const Data& data) {
  return out << "Data(" << data.size() << " bytes)";
}

}  // namespace platform
