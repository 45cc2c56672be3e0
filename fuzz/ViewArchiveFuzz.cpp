// Any text as an archived view tree: the host's reader gives a tree or a
// reason, and a tree it accepts archives and reads back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/toolkit/ViewArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const platform::ViewArchiveResult result = platform::decodeViewArchiveText(text);
  if (result.view.has_value() == !result.error.empty()) std::abort();
  if (!result.view) return 0;
  const platform::ViewArchiveResult again =
      platform::decodeViewArchive(platform::encodeViewArchive(*result.view));
  if (!again.view || !(*again.view == *result.view)) std::abort();
  return 0;
}
