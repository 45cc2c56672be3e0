#pragma once

#include <vector>

#include "apps/mpris-bridge/TrackMetadata.h"
#include "platform/foundation/Date.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// What a player shows, as the bridge read it.
struct PlayerReading {
  TrackMetadata track;
  bool isPlaying;
  double positionSeconds;
  platform::Date positionReadAt;
  std::vector<UpcomingTrackSnapshot> upcoming;
  bool isStarred;
};

// The snapshot the bridge publishes for a reading: the position stays within
// the track's length when the length is known, and no format badge is claimed
// (MPRIS says nothing reliable about a track's format).
NowPlayingWidgetSnapshot publishedSnapshot(const PlayerReading& reading);

}  // namespace melodrift
