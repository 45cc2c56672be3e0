#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/View.h"

namespace melodrift {

// The widget in accessoryRectangular: status symbol and title, artist, and the untinted bar.
struct RectangularAccessoryView {
  NowPlayingWidgetEntry entry;

  // The view tree of the entry, built afresh.
  platform::View body() const;

  bool operator==(const RectangularAccessoryView&) const = default;
};

}  // namespace melodrift
