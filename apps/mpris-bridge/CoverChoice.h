#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "apps/mpris-bridge/TrackMetadata.h"

namespace melodrift {

// Where a track's cover comes from, with a key that is cheap to compare:
// equal keys mean the same cover, so it is neither read nor stored again.
struct CoverChoice {
  enum class Kind { none, address, embedded };
  Kind kind = Kind::none;
  std::string where;    // the cover's URL, or the path of the audio file that holds it
  std::size_t key = 0;  // from the URL, and the identity of the file it names
  bool operator==(const CoverChoice&) const = default;
};

// The track's mpris:artUrl, unless it has none, or it names the audio file
// itself (VLC for some files), and the track's xesam:url is a local file:
// then the cover embedded in that file, else the one kept beside it. A track
// that names neither cover nor file takes them from the audio file the
// player's process has open, when its process is known.
CoverChoice chooseCover(const TrackMetadata& track, std::optional<pid_t> playerProcess);

}  // namespace melodrift
