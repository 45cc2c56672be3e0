#pragma once

#include <vector>

#include "platform/widgets/WidgetBundle.h"
#include "platform/widgets/WidgetBundleMember.h"

namespace platform {

// Serves a bundle's members over stdin/stdout until stdin closes; the
// process's exit status (0 when the host closed the connection).
int serveWidgetBundleOnStandardStreams(std::vector<WidgetBundleMember> members,
                                       void (*registerIntents)(IntentRunner&));

// The widget-bundle main operation: builds the bundle, hands it to the host
// and serves until the host closes the connection. Main thread only.
template <WidgetBundle Bundle>
int widgetBundleMain() {
  return serveWidgetBundleOnStandardStreams(Bundle{}.body(), &Bundle::registerIntents);
}

}  // namespace platform
