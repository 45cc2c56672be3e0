#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

namespace melodrift {

// A cover bigger than this is not a cover; the widget draws far fewer pixels.
inline constexpr std::size_t kMaxArtworkBytes = 8 * 1024 * 1024;

struct ArtworkReading {
  std::optional<platform::Data> bytes;  // nothing when there is no usable cover
  std::string problem;                  // why a named cover was not taken; empty otherwise
};

// The cover a player names by mpris:artUrl. A file: URL is read only when it
// names a regular file, reached through no symbolic link, of at most
// `maxBytes`, and opening it never waits; a data: URL is decoded within the
// same bound; anything else (http and https among them) is never fetched.
ArtworkReading readArtwork(std::string_view artUrl, std::size_t maxBytes = kMaxArtworkBytes);

}  // namespace melodrift
