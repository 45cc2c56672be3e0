/*
 * Checks commandFor as a table: a delivered message and the player's abilities go in, and either
 * an MprisCommand or a refusal text comes out. Rows start from a fully able, playing player and
 * take abilities away, so a refusal can be traced to what was removed. The last two rows keep the
 * abilities whole and send a link and an intent that have no mapping.
 */
#include "apps/mpris-bridge/IntentMapping.h"

#include <gtest/gtest.h>

namespace melodrift {
namespace {

using Action = MprisCommand::Action;
using Kind = platform::IntentDeliveryListener::Message::Kind;

// The baseline is playing, so a toggle from it depends on canPause. Its shuffle is false, meaning
// present but off, which differs from an empty optional, where the player has no Shuffle property.
PlayerAbilities everything() {
  return {.isPlaying = true,
          .canControl = true,
          .canPlay = true,
          .canPause = true,
          .canGoNext = true,
          .canGoPrevious = true,
          .canRaise = true,
          .shuffle = false,
          .hasTrackKey = true};
}

TEST(IntentMapping, MapsEachIntentToItsMprisStepAndRefusesWhatThePlayerCannotDo) {
  struct Row {
    const char* name;
    platform::IntentDeliveryListener::Message message;
    PlayerAbilities abilities;
    // Comparing variants checks which alternative is held as well as its value, so refusal texts
    // must match to the letter.
    std::variant<MprisCommand, std::string> expected;
  };
  // Edits a fresh copy of the baseline, so no row affects another. The paused row clears both
  // isPlaying and canPlay but leaves canPause true: the refusal must then name CanPlay, showing
  // that the play state picks the ability to test.
  auto with = [](auto change) {
    PlayerAbilities abilities = everything();
    change(abilities);
    return abilities;
  };
  // Shuffle is sent as a target value, not as a flip: with shuffle false the command carries true,
  // and with shuffle true it carries false.
  const std::vector<Row> rows{
      {"toggle",
       {Kind::intent, "TogglePlaybackIntent"},
       everything(),
       MprisCommand{Action::playPause}},
      {"next", {Kind::intent, "SkipNextIntent"}, everything(), MprisCommand{Action::next}},
      {"previous",
       {Kind::intent, "SkipPreviousIntent"},
       everything(),
       MprisCommand{Action::previous}},
      {"shuffle on",
       {Kind::intent, "ToggleShuffleIntent"},
       everything(),
       MprisCommand{Action::setShuffle, true}},
      {"shuffle off",
       {Kind::intent, "ToggleShuffleIntent"},
       with([](auto& a) { a.shuffle = true; }),
       MprisCommand{Action::setShuffle, false}},
      {"star",
       {Kind::intent, "ToggleStarCurrentTrackIntent"},
       everything(),
       MprisCommand{Action::toggleStar}},
      {"deep link",
       {Kind::openURL, "myapp://now-playing"},
       everything(),
       MprisCommand{Action::raise}},
      {"no next track",
       {Kind::intent, "SkipNextIntent"},
       with([](auto& a) { a.canGoNext = false; }),
       std::string("the player cannot go to the next track (CanGoNext is false)")},
      {"no previous track",
       {Kind::intent, "SkipPreviousIntent"},
       with([](auto& a) { a.canGoPrevious = false; }),
       std::string("the player cannot go to the previous track (CanGoPrevious is false)")},
      {"no Shuffle property",
       {Kind::intent, "ToggleShuffleIntent"},
       with([](auto& a) { a.shuffle.reset(); }),
       std::string("the player has no Shuffle property")},
      {"playing but cannot pause",
       {Kind::intent, "TogglePlaybackIntent"},
       with([](auto& a) { a.canPause = false; }),
       std::string("the player cannot pause (CanPause is false)")},
      {"paused but cannot play",
       {Kind::intent, "TogglePlaybackIntent"},
       with([](auto& a) { a.isPlaying = a.canPlay = false; }),
       std::string("the player cannot play (CanPlay is false)")},
      {"not controllable",
       {Kind::intent, "TogglePlaybackIntent"},
       with([](auto& a) { a.canControl = false; }),
       std::string("the player cannot be controlled (CanControl is false)")},
      {"no track to star",
       {Kind::intent, "ToggleStarCurrentTrackIntent"},
       with([](auto& a) { a.hasTrackKey = false; }),
       std::string("the player names no current track to star")},
      {"cannot raise",
       {Kind::openURL, "myapp://now-playing"},
       with([](auto& a) { a.canRaise = false; }),
       std::string("the player cannot be raised (CanRaise is false)")},
      {"another link",
       {Kind::openURL, "https://example.com"},
       everything(),
       std::string("unknown link")},
      {"an unknown intent",
       {Kind::intent, "EjectDiscIntent"},
       everything(),
       std::string("unknown intent")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(commandFor(row.message, row.abilities), row.expected);
  }
}

}  // namespace
}  // namespace melodrift
