#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/View.h"

namespace melodrift {

// The widget in systemSmall: cover art under a gradient, badge or status symbol, play/pause, title
// and artist.
struct SmallNowPlayingView {
  NowPlayingWidgetEntry entry;

  // The view tree of the entry, built afresh.
  platform::View body() const;

  bool operator==(const SmallNowPlayingView&) const = default;
};

}  // namespace melodrift
