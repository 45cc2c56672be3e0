#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/View.h"

namespace melodrift {

// The widget in accessoryInline: one label "title • artist" with a status symbol.
struct InlineAccessoryView {
  NowPlayingWidgetEntry entry;

  // The view tree of the entry, built afresh.
  platform::View body() const;

  bool operator==(const InlineAccessoryView&) const = default;
};

}  // namespace melodrift
