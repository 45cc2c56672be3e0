/*
 * Lists what the extension offers, the now-playing widget first and then three controls, each
 * wrapped to fit the same member list, and leaves registering the intents to
 * registerPlaybackIntents.
 */
#include "extension/MelodriftWidgetBundle.h"

#include "extension/actions/ControlWidgets.h"
#include "extension/actions/PlaybackIntents.h"
#include "extension/timeline/NowPlayingWidget.h"
#include "platform/widgets/ControlWidgetWrapper.h"

namespace melodrift {

using platform::ControlWidgetWrapper;

std::vector<platform::WidgetBundleMember> MelodriftWidgetBundle::body() const {
  return {
      NowPlayingWidget(),
      ControlWidgetWrapper(PlayPauseControl()),
      ControlWidgetWrapper(SkipNextControl()),
      ControlWidgetWrapper(ShuffleControl()),
  };
}

void MelodriftWidgetBundle::registerIntents(platform::IntentRunner& runner) {
  registerPlaybackIntents(runner);
}

}  // namespace melodrift
