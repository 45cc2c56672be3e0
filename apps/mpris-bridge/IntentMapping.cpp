/*
 * Turns a message from the widget into the MPRIS command that serves it, or into the reason it
 * cannot be served. The result depends just on the message and the abilities passed in, and
 * nothing is changed. MprisBridge can therefore ask once to check a message and again right before
 * acting on it.
 */
#include "apps/mpris-bridge/IntentMapping.h"

namespace melodrift {

std::variant<MprisCommand, std::string> commandFor(
    const platform::IntentDeliveryListener::Message& message, const PlayerAbilities& abilities) {
  using Action = MprisCommand::Action;
  using Kind = platform::IntentDeliveryListener::Message::Kind;
  if (message.kind == Kind::openURL) {
    if (message.value != kNowPlayingDeepLink) return std::string("unknown link");
    if (!abilities.canRaise) return std::string("the player cannot be raised (CanRaise is false)");
    return MprisCommand{Action::raise};
  }
  const std::string& intent = message.value;
  if (intent == "TogglePlaybackIntent") {
    if (!abilities.canControl)
      return std::string("the player cannot be controlled (CanControl is false)");
    // The check follows the direction the toggle would take: a playing player must be able to
    // pause, and one that is not playing must be able to play.
    if (abilities.isPlaying && !abilities.canPause)
      return std::string("the player cannot pause (CanPause is false)");
    if (!abilities.isPlaying && !abilities.canPlay)
      return std::string("the player cannot play (CanPlay is false)");
    return MprisCommand{Action::playPause};
  }
  if (intent == "SkipNextIntent") {
    if (!abilities.canGoNext)
      return std::string("the player cannot go to the next track (CanGoNext is false)");
    return MprisCommand{Action::next};
  }
  if (intent == "SkipPreviousIntent") {
    if (!abilities.canGoPrevious) {
      return std::string("the player cannot go to the previous track (CanGoPrevious is false)");
    }
    return MprisCommand{Action::previous};
  }
  if (intent == "ToggleShuffleIntent") {
    if (!abilities.shuffle) return std::string("the player has no Shuffle property");
    if (!abilities.canControl)
      return std::string("the player cannot be controlled (CanControl is false)");
    return MprisCommand{Action::setShuffle, !*abilities.shuffle};
  }
  if (intent == "ToggleStarCurrentTrackIntent") {
    // Needs no canControl, because MprisBridge toggles the star in its own store without calling
    // the player.
    if (!abilities.hasTrackKey) return std::string("the player names no current track to star");
    return MprisCommand{Action::toggleStar};
  }
  return std::string("unknown intent");
}

}  // namespace melodrift
