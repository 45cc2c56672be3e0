#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/Styles.h"
#include "platform/widgets/TimelineEntryCoding.h"

// How a now-playing entry travels to the widget host and back:
// {"date": seconds since 2001, "snapshot": the snapshot's shared JSON form,
//  "artworkData": base64, left out when absent}.
template <>
struct platform::TimelineEntryCoding<melodrift::NowPlayingWidgetEntry> {
  // Throws EncodingError for a snapshot JSON cannot hold.
  static Properties encode(const melodrift::NowPlayingWidgetEntry& entry);
  // Throws DecodingError naming what is missing or malformed.
  static melodrift::NowPlayingWidgetEntry decode(const Properties& json);
};
