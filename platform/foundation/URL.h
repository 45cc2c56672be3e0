#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// A location: a file path ("file" scheme) or any absolute URL such as a deep link.
class URL {
 public:
  // A URL from its text; nothing unless it has a scheme ("myapp://now-playing").
  static std::optional<URL> fromString(std::string_view text);
  // A file location from an absolute path.
  static URL fileURL(std::string path);

  const std::string& absoluteString() const { return text_; }
  std::string scheme() const;
  bool isFileURL() const { return isFile_; }
  // The file path of a file URL; empty otherwise.
  std::string path() const { return isFile_ ? path_ : std::string(); }
  // This location with one more path component; the component is taken as a
  // name, so a '/' inside it does not climb or descend directories.
  URL appendingPathComponent(std::string_view component) const;

  bool operator==(const URL&) const = default;

 private:
  URL(std::string text, bool isFile, std::string path)
      : text_(std::move(text)), isFile_(isFile), path_(std::move(path)) {}
  std::string text_;
  bool isFile_ = false;
  std::string path_;
};

inline std::ostream& operator<<(std::ostream& out, const URL& url) {
  return out << url.absoluteString();
}

}  // namespace platform
