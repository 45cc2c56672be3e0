#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/View.h"

namespace melodrift {

// The widget in systemLarge: artwork and texts, bar, five buttons and up to three next tracks.
struct LargeNowPlayingView {
  NowPlayingWidgetEntry entry;

  // The view tree of the entry, built afresh.
  platform::View body() const;

  bool operator==(const LargeNowPlayingView&) const = default;
};

}  // namespace melodrift
