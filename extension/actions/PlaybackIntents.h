#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/LocalizedStringResource.h"
#include "platform/intents/AppIntent.h"
#include "platform/intents/IntentDescription.h"
#include "platform/intents/IntentResult.h"
#include "platform/intents/IntentRunner.h"

namespace melodrift {

// Completes an intent run at once with the empty result, on the main thread.
// The host application carries out the effect, so the extension touches no state.
void performPlaybackIntent(platform::IntentCompletion completion);

// What the five playback intents share: no fields, type-level texts made
// once from the intent's literals (safely from any thread), and the empty perform.
template <typename Intent>
struct PlaybackIntent : platform::AudioPlaybackIntent {
  static const platform::LocalizedStringResource& title() {
    static const platform::LocalizedStringResource kTitle{std::string(Intent::kTitleLiteral)};
    return kTitle;
  }
  static const platform::IntentDescription& description() {
    static const platform::IntentDescription kDescription{
        platform::LocalizedStringResource(std::string(Intent::kDescriptionLiteral))};
    return kDescription;
  }
  void perform(platform::IntentCompletion completion) const {
    performPlaybackIntent(std::move(completion));
  }

  bool operator==(const PlaybackIntent&) const = default;
};

struct TogglePlaybackIntent : PlaybackIntent<TogglePlaybackIntent> {
  static constexpr std::string_view typeName = "TogglePlaybackIntent";
  static constexpr std::string_view kTitleLiteral = "Play/Pause";
  static constexpr std::string_view kDescriptionLiteral = "Toggles playback in Melodrift";
  bool operator==(const TogglePlaybackIntent&) const = default;
};

struct SkipNextIntent : PlaybackIntent<SkipNextIntent> {
  static constexpr std::string_view typeName = "SkipNextIntent";
  static constexpr std::string_view kTitleLiteral = "Next Track";
  static constexpr std::string_view kDescriptionLiteral = "Skips to the next track in the queue";
  bool operator==(const SkipNextIntent&) const = default;
};

struct SkipPreviousIntent : PlaybackIntent<SkipPreviousIntent> {
  static constexpr std::string_view typeName = "SkipPreviousIntent";
  static constexpr std::string_view kTitleLiteral = "Previous Track";
  static constexpr std::string_view kDescriptionLiteral =
      "Skips to the previous track in the queue";
  bool operator==(const SkipPreviousIntent&) const = default;
};

struct ToggleShuffleIntent : PlaybackIntent<ToggleShuffleIntent> {
  static constexpr std::string_view typeName = "ToggleShuffleIntent";
  static constexpr std::string_view kTitleLiteral = "Toggle Shuffle";
  static constexpr std::string_view kDescriptionLiteral = "Toggles shuffle for the queue";
  bool operator==(const ToggleShuffleIntent&) const = default;
};

struct ToggleStarCurrentTrackIntent : PlaybackIntent<ToggleStarCurrentTrackIntent> {
  static constexpr std::string_view typeName = "ToggleStarCurrentTrackIntent";
  static constexpr std::string_view kTitleLiteral = "Star Track";
  static constexpr std::string_view kDescriptionLiteral =
      "Stars or unstars the currently playing track";
  bool operator==(const ToggleStarCurrentTrackIntent&) const = default;
};

// Makes the five playback intents runnable by their type names.
void registerPlaybackIntents(platform::IntentRunner& runner);

}  // namespace melodrift
