#include "extension/views/WidgetChrome.h"

namespace melodrift {

using namespace platform;

View widgetChrome(const View& content) {
  // The literal has a scheme, so parsing it cannot fail.
  return content.widgetURL(*URL::fromString(kNowPlayingDeepLink))
      .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                           ColorView(Color::black()));
}

}  // namespace melodrift
