#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/View.h"

namespace melodrift {

// The widget in accessoryCircular: a capacity gauge of the played fraction around a status symbol.
struct CircularAccessoryView {
  NowPlayingWidgetEntry entry;

  // The view tree of the entry, built afresh.
  platform::View body() const;

  bool operator==(const CircularAccessoryView&) const = default;
};

}  // namespace melodrift
