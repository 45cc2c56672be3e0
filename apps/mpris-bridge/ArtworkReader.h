#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "shared/NowPlayingWidgetStore.h"

namespace melodrift {

struct ArtworkReading {
  std::optional<platform::Data> bytes;  // nothing when there is no usable cover
  std::string problem;                  // why a named cover was not taken; empty otherwise
};

// The cover a player names by mpris:artUrl. A file: URL is read only when it
// names a regular file, reached through no symbolic link, of at most
// `maxBytes`, and opening it never waits; a data: URL is decoded within the
// same bound; anything else (http and https among them) is never fetched. The
// bound is the widget's own: a longer cover would read as none there.
ArtworkReading readArtwork(std::string_view artUrl,
                           std::size_t maxBytes = NowPlayingWidgetStore::kMaximumArtworkBytes);

// The cover kept beside an audio file, as music folders hold one (cover.jpg,
// folder.png, front.jpg, ...), read as a file: cover is; no bytes and no
// problem when there is none.
ArtworkReading readCoverBeside(const std::string& audioPath,
                               std::size_t maxBytes = NowPlayingWidgetStore::kMaximumArtworkBytes);

// The local path a file: URL names (host empty or localhost); nothing for
// another URL, with why in `problem`.
std::optional<std::string> localPathOf(std::string_view fileUrl, std::string& problem);

// True when `url` has this scheme (compared without case).
bool hasScheme(std::string_view url, std::string_view scheme);

}  // namespace melodrift
