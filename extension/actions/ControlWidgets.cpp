/*
 * Builds three controls, each a single button that pairs one playback intent with a fixed label
 * and symbol. Each body() takes its identifier from the kind() of its own type, so the two cannot
 * drift apart. No snapshot is read here, so a button looks the same whether or not a track plays.
 */
#include "extension/actions/ControlWidgets.h"

#include <utility>

#include "extension/actions/PlaybackIntents.h"
#include "platform/foundation/LocalizedStringResource.h"
#include "platform/toolkit/LocalizedStringKey.h"
#include "platform/toolkit/View.h"
#include "platform/widgets/ControlWidgetButton.h"
#include "shared/Configuration.h"

namespace melodrift {
namespace {

// The suffix must bring its own leading dot, because nothing is inserted between it and the
// prefix.
std::string controlKind(const char* suffix) { return std::string(kAppIdentifierPrefix) + suffix; }

}  // namespace

const std::string& PlayPauseControl::kind() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid; C++ makes this initialization thread-safe.
  static const std::string kKind = controlKind(".playPauseControl");
  return kKind;
}

platform::StaticControlConfiguration PlayPauseControl::body() const {
  // The label closure captures nothing, so it can be run after body() has returned.
  platform::ControlWidgetButton button(TogglePlaybackIntent{}, [] {
    return platform::Label(platform::LocalizedStringKey("Play / Pause"), "playpause.fill");
  });
  return platform::StaticControlConfiguration(kind(), std::move(button))
      .displayName(platform::LocalizedStringResource("Play / Pause"))
      .description(platform::LocalizedStringResource("Toggle Melodrift audio playback"));
}

const std::string& SkipNextControl::kind() {
  static const std::string kKind = controlKind(".skipNextControl");
  return kKind;
}

platform::StaticControlConfiguration SkipNextControl::body() const {
  platform::ControlWidgetButton button(SkipNextIntent{}, [] {
    return platform::Label(platform::LocalizedStringKey("Next Track"), "forward.fill");
  });
  // The button is moved into the configuration and must not be used after this statement.
  return platform::StaticControlConfiguration(kind(), std::move(button))
      .displayName(platform::LocalizedStringResource("Next Track"))
      .description(platform::LocalizedStringResource("Skip to the next track in queue"));
}

const std::string& ShuffleControl::kind() {
  static const std::string kKind = controlKind(".shuffleControl");
  return kKind;
}

platform::StaticControlConfiguration ShuffleControl::body() const {
  platform::ControlWidgetButton button(ToggleShuffleIntent{}, [] {
    return platform::Label(platform::LocalizedStringKey("Shuffle"), "shuffle");
  });
  return platform::StaticControlConfiguration(kind(), std::move(button))
      .displayName(platform::LocalizedStringResource("Shuffle"))
      .description(platform::LocalizedStringResource("Toggle queue shuffle"));
}

}  // namespace melodrift
