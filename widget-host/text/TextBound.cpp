/*
 * Turns a line limit into a byte budget and cuts the text to it.
 */
#include "widget-host/text/TextBound.h"

#include <algorithm>

namespace platform {

std::string_view boundedText(std::string_view text, std::optional<int> maxLines) {
  constexpr std::size_t kMaxBytesPerLine = 4096;
  constexpr std::size_t kMaxBytes = std::size_t{16} * 1024;
  // A limit of 2 gives 8192 bytes; from 4 lines up, or with no positive limit, 16384 applies.
  const std::size_t bound =
      maxLines && *maxLines > 0
          ? std::min(kMaxBytes, static_cast<std::size_t>(*maxLines) * kMaxBytesPerLine)
          : kMaxBytes;
  return codePointPrefix(text, bound);
}

}  // namespace platform
