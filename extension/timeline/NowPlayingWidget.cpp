/*
 * Ties the now-playing provider to its views in one configuration: the provider supplies entries,
 * and the closure turns an entry into a view tree through content(). The gallery texts and the
 * supported families are set here too.
 */
#include "extension/timeline/NowPlayingWidget.h"

#include "platform/toolkit/LocalizedStringKey.h"
#include "platform/widgets/WidgetFamily.h"

namespace melodrift {

using platform::LocalizedStringKey;
using platform::WidgetFamily;

NowPlayingWidgetView NowPlayingWidget::content(const NowPlayingWidgetEntry& entry) {
  return NowPlayingWidgetView(entry);
}

platform::StaticConfiguration<NowPlayingWidgetProvider> NowPlayingWidget::body() const {
  // The closure captures nothing, since content() is static, so it does not depend on this widget
  // object staying alive.
  return platform::StaticConfiguration<NowPlayingWidgetProvider>(
             kind, NowPlayingWidgetProvider(),
             [](const NowPlayingWidgetEntry& entry) { return content(entry).body(); })
      .configurationDisplayName(LocalizedStringKey("Now Playing"))
      .description(
          LocalizedStringKey("Interactive playback controls, cover art, and live progress."))
      .supportedFamilies({WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                          WidgetFamily::systemLarge, WidgetFamily::accessoryCircular,
                          WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline});
}

}  // namespace melodrift
