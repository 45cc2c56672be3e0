#pragma once

#include "platform/toolkit/View.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// The playback bar of the home-screen views, tinted with the accent colour.
platform::View progressBar(const NowPlayingWidgetSnapshot& snapshot);

}  // namespace melodrift
