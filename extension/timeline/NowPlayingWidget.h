#pragma once

#include <string>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "extension/timeline/NowPlayingWidgetEntryCoding.h"
#include "extension/timeline/NowPlayingWidgetProvider.h"
#include "extension/views/NowPlayingWidgetView.h"
#include "platform/widgets/StaticConfiguration.h"
#include "platform/widgets/Widget.h"

namespace melodrift {

// The one timeline-driven widget: cover art, texts, live progress and buttons
// in six families, from whatever the host application published.
struct NowPlayingWidget {
  std::string kind = "NowPlayingWidget";

  // The root view of an entry; it picks the family's view itself.
  static NowPlayingWidgetView content(const NowPlayingWidgetEntry& entry);

  platform::StaticConfiguration<NowPlayingWidgetProvider> body() const;
};

static_assert(platform::WidgetType<NowPlayingWidget>);

}  // namespace melodrift
