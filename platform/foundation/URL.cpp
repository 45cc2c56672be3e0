#include "platform/foundation/URL.h"

#include <cctype>

namespace platform {

std::optional<URL> URL::fromString(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  // RFC 3986: a scheme is a letter followed by letters, digits, '+', '-' or '.'.
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  for (const char c : text) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being
    // refused.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  }
  std::string whole(text);
  if (whole.rfind("file://", 0) == 0) return URL(whole, true, whole.substr(7));
  return URL(std::move(whole), false, {});
}

URL URL::fileURL(std::string path) { return URL("file://" + path, true, path); }

std::string URL::scheme() const { return text_.substr(0, text_.find(':')); }

URL URL::appendingPathComponent(std::string_view component) const {
  std::string name;
  name.reserve(component.size());
  // "a/b" becomes "a:b", so it stays one component.
  for (const char c : component) name += (c == '/') ? ':' : c;
  if (!isFile_) {
    std::string text = text_;
    if (text.empty() || text.back() != '/') text += '/';
    return URL(text + name, false, {});
  }
  std::string path = path_;
  if (path.empty() || path.back() != '/') path += '/';
  return fileURL(path + name);
}

}  // namespace platform
