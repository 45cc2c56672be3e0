#pragma once

#include <vector>

#include "platform/intents/IntentRunner.h"
#include "platform/widgets/WidgetBundle.h"
#include "platform/widgets/WidgetBundleMember.h"

namespace melodrift {

// Everything the extension offers the widget host, in this order: the
// now-playing widget, then the play/pause, next-track and shuffle controls.
struct MelodriftWidgetBundle {
  std::vector<platform::WidgetBundleMember> body() const;
  // The five playback intents that the widget's buttons and the controls run.
  static void registerIntents(platform::IntentRunner& runner);
};

static_assert(platform::WidgetBundle<MelodriftWidgetBundle>);

}  // namespace melodrift
