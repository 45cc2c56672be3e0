#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/Styles.h"
#include "platform/widgets/TimelineEntryCoding.h"

// How a now-playing entry is shown to the widget host:
// {"date": seconds since 2001, "snapshot": the snapshot's shared JSON form,
//  "artworkBytes": the cover's size, left out when there is none}. The cover's
// bytes stay in the extension: only the views draw it.
template <>
struct platform::TimelineEntryCoding<melodrift::NowPlayingWidgetEntry> {
  // Throws EncodingError for a snapshot JSON cannot hold.
  static protocol::Entry encode(const melodrift::NowPlayingWidgetEntry& entry);
};
