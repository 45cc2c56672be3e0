// Any bytes at a catalogue's path go through `MessageCatalog::fromBytes`: it must
// accept or refuse them in time linear in their size (the run gives each input
// two seconds), and an accepted catalogue answers any key.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/foundation/MessageCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto catalog = platform::MessageCatalog::fromBytes(bytes);
  if (!catalog) return 0;
  // Keys cut from the input itself: some are the catalogue's own.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 28; at < size; at += 1 + size / 64) {
    const std::string_view key = text.substr(at, text.find('\0', at) - at);
    if (const auto translation = catalog->translation(key)) {
      if (translation->empty()) __builtin_trap();
    }
  }
  return 0;
}
