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

// Positions read again drift by this much at most before a widget would show
// a different second; the player's own clock and the bus add that much jitter.
inline constexpr double kPositionToleranceSeconds = 0.5;

// True when `next` shows what `published` shows: the same texts, state, star
// and queue, and a position where the published one has moved on to by then.
// Republishing it would only make every widget reload for nothing.
bool showsTheSame(const NowPlayingWidgetSnapshot& published, const NowPlayingWidgetSnapshot& next);

}  // namespace melodrift
