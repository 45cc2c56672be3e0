#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/intents/IntentDeliveryListener.h"

namespace melodrift {

// What a followed player says it can do, from its MPRIS properties.
struct PlayerAbilities {
  bool isPlaying = false;
  bool canControl = false;
  bool canPlay = false;
  bool canPause = false;
  bool canGoNext = false;
  bool canGoPrevious = false;
  bool canRaise = false;
  std::optional<bool> shuffle;  // absent when the player has no Shuffle property
  bool hasTrackKey = false;     // the current track can carry a star
};

// The MPRIS step that carries out an intent or the deep link.
struct MprisCommand {
  enum class Action { playPause, next, previous, setShuffle, toggleStar, raise };
  Action action;
  // For setShuffle, the opposite of the value last announced; what is set is
  // the opposite of the value the player gives when asked afresh.
  bool shuffle = false;
  bool operator==(const MprisCommand&) const = default;
};

// The command for a delivered message, or why the player cannot carry it out.
std::variant<MprisCommand, std::string> commandFor(
    const platform::IntentDeliveryListener::Message& message, const PlayerAbilities& abilities);

// The deep link a tap outside the widget's buttons opens.
inline constexpr const char* kNowPlayingDeepLink = "myapp://now-playing";

}  // namespace melodrift
