#pragma once

#include "platform/toolkit/View.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// The star toggle: a yellow "star.fill" when starred, else "star" in the secondary colour.
platform::View starButton(const NowPlayingWidgetSnapshot& snapshot, const platform::Font& font);

}  // namespace melodrift
