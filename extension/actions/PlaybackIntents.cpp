/*
 * Gives the playback intents their one shared perform step and makes them known to a runner.
 */
#include "extension/actions/PlaybackIntents.h"

#include <utility>

#include "platform/foundation/MainThread.h"

namespace melodrift {

void performPlaybackIntent(platform::IntentCompletion completion) {
  // The closure owns the completion, so it does not depend on this call's parameter; an empty one
  // is skipped.
  platform::MainThread::execute([completion = std::move(completion)] {
    if (completion) completion(platform::IntentResult::result());
  });
}

void registerPlaybackIntents(platform::IntentRunner& runner) {
  runner.registerIntent<TogglePlaybackIntent>();
  runner.registerIntent<SkipNextIntent>();
  runner.registerIntent<SkipPreviousIntent>();
  runner.registerIntent<ToggleShuffleIntent>();
  runner.registerIntent<ToggleStarCurrentTrackIntent>();
}

}  // namespace melodrift
