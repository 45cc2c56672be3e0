/*
 * Cuts UTF-8 text to a byte limit, stepping back over continuation bytes.
 */
#include "platform/foundation/TextPrefix.h"

namespace platform {

std::string_view codePointPrefix(std::string_view text, std::size_t bytes) {
  // Past this check, `text[bytes]` is in range.
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

std::string cutWithEllipsis(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // The ellipsis is not counted in `bytes`: it adds three in UTF-8.
  return std::string(codePointPrefix(text, bytes)) + "…";
}

}  // namespace platform
