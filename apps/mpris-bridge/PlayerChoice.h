#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace melodrift {

// A player on the bus as the bridge weighs it.
struct PlayerCandidate {
  std::string busName;  // org.mpris.MediaPlayer2.<name>
  bool isPlaying;
  std::uint64_t lastActive;  // larger is more recent: appearing or changing anything
};

// The player to follow: the one `requested` names (its bus name, or the part
// after org.mpris.MediaPlayer2., with or without an ".instance..." suffix),
// else the one that plays, else the last one active. Of several that fit,
// the most recently active. Nothing when none fits.
std::optional<std::string> choosePlayer(const std::vector<PlayerCandidate>& candidates,
                                        const std::optional<std::string>& requested);

}  // namespace melodrift
