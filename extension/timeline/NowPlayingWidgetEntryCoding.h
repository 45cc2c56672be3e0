#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/widgets/TimelineEntryCoding.h"

// How a now-playing entry is shown to the widget host: the title, the artist
// under it, "playing" or "paused" and "starred", and whether it has a cover.
// The snapshot and the cover's bytes stay in the extension: only the views
// draw them.
template <>
struct platform::TimelineEntryCoding<melodrift::NowPlayingWidgetEntry> {
  static protocol::Entry encode(const melodrift::NowPlayingWidgetEntry& entry);
};
