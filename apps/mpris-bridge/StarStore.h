#pragma once

#include <optional>
#include <string>

#include "apps/mpris-bridge/TrackMetadata.h"

namespace melodrift {

// The stars the bridge keeps for MPRIS players, which have no call to rate a
// track: one entry per starred track in a key-value suite of the bridge's own
// under the device root.
struct StarStore {
  // What identifies a track across runs: its xesam:url, else its track id
  // within the player that named it; nothing when the player names neither.
  static std::optional<std::string> trackKey(const std::string& busName,
                                             const TrackMetadata& track);
  static bool isStarred(const std::string& trackKey);
  // Stars an unstarred track or unstars a starred one; the new state, or
  // nothing when the suite cannot be written.
  static std::optional<bool> toggle(const std::string& trackKey);

  static std::string suiteName();
};

}  // namespace melodrift
