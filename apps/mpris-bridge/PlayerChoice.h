#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace melodrift {

// A player on the bus as the bridge weighs it: one per process, with every
// bus name that process owns (VLC owns two).
struct PlayerCandidate {
  std::vector<std::string> busNames;  // org.mpris.MediaPlayer2.<name>...
  bool isPlaying;
  std::uint64_t startedPlaying;  // larger is more recent: when it last began to play
  std::uint64_t lastActive;      // larger is more recent: appearing, a new track or state, a seek
};

// Which players the user wants followed: a name is a bus name, or the part
// after org.mpris.MediaPlayer2., with or without an ".instance..." suffix.
struct PlayerSelection {
  std::optional<std::string> player;  // follow only this one
  std::vector<std::string> ignored;   // never follow these
};

// True when `busName` is the player `name` names.
bool namesPlayer(const std::string& busName, const std::string& name);

// The player to follow, as playerctld picks one: of the selected players,
// the one that most recently began to play, else, when none plays, the one
// most recently active. The first of its bus names; nothing when none fits.
std::optional<std::string> choosePlayer(const std::vector<PlayerCandidate>& candidates,
                                        const PlayerSelection& selection);

}  // namespace melodrift
