// Any bytes at the fonts' cache path go through `decodeFontChoices`: it must
// accept or refuse them, and what it accepts must write out in a form that
// reads back to the same choices and stamps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "widget-host/text/FontChoices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded =
      platform::decodeFontChoices(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!decoded) return 0;
  const auto again =
      platform::decodeFontChoices(platform::encodeFontChoices(decoded->first, decoded->second));
  if (!again || again->first != decoded->first || again->second != decoded->second)
    __builtin_trap();
  return 0;
}
