#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/toolkit/View.h"

namespace melodrift {

// The widget in systemMedium (and any undeclared family): artwork tile, heading, texts, bar and
// four buttons.
struct MediumNowPlayingView {
  NowPlayingWidgetEntry entry;

  // The view tree of the entry, built afresh.
  platform::View body() const;

  bool operator==(const MediumNowPlayingView&) const = default;
};

}  // namespace melodrift
