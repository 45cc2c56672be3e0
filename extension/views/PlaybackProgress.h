#pragma once

#include <ostream>

#include "platform/foundation/Date.h"
#include "platform/toolkit/View.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// The span the clock-driven bar runs over: never shorter than one second.
struct LiveInterval {
  platform::Date start;
  platform::Date end;
  bool operator==(const LiveInterval&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LiveInterval& interval);

// The part of the track played when the snapshot was taken, in [0, 1]; 0 without a usable duration.
double playedFraction(const NowPlayingWidgetSnapshot& snapshot);

// From updatedAt − elapsed to that moment plus the duration (at least 1 s).
LiveInterval liveInterval(const NowPlayingWidgetSnapshot& snapshot);

// The clock-driven bar while a track of positive duration plays and its end is
// still ahead, else the static bar at the played fraction; untinted. Reads the
// current time once.
platform::View playbackProgressView(const NowPlayingWidgetSnapshot& snapshot);

}  // namespace melodrift
