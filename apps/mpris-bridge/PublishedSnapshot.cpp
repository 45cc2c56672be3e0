/*
 * Turns a player reading into the snapshot widgets show, and decides whether a newer snapshot says
 * anything new. The second step predicts where the published position should be by now, so
 * ordinary playback is no change while a seek is.
 */
#include "apps/mpris-bridge/PublishedSnapshot.h"

#include <algorithm>
#include <cmath>

namespace melodrift {

NowPlayingWidgetSnapshot publishedSnapshot(const PlayerReading& reading) {
  const double duration =
      std::isfinite(reading.track.lengthSeconds) ? std::max(0.0, reading.track.lengthSeconds) : 0;
  double elapsed =
      std::isfinite(reading.positionSeconds) ? std::max(0.0, reading.positionSeconds) : 0;
  // Applies only to a known length; zero means unknown and must not pin the position to 0.
  if (duration > 0) elapsed = std::min(elapsed, duration);
  return NowPlayingWidgetSnapshot(reading.track.title, reading.track.artist(), reading.track.album,
                                  reading.isPlaying, elapsed, duration, reading.positionReadAt,
                                  reading.isStarred, reading.upcoming, std::nullopt);
}

bool showsTheSame(const NowPlayingWidgetSnapshot& published, const NowPlayingWidgetSnapshot& next) {
  if (published.title() != next.title() || published.artist() != next.artist() ||
      published.album() != next.album() || published.isPlaying() != next.isPlaying() ||
      published.duration() != next.duration() || published.isStarred() != next.isStarred() ||
      published.upcomingTracks() != next.upcomingTracks() ||
      published.formatBadge() != next.formatBadge()) {
    return false;
  }
  // Published at 10.0 s while playing, a snapshot taken 3 s later is expected at 13.0 s: 13.3 s
  // counts as the same, 13.6 s does not.
  double expected = published.elapsed();
  if (published.isPlaying()) expected += next.updatedAt().timeIntervalSince(published.updatedAt());
  if (published.duration() > 0) expected = std::min(expected, published.duration());
  return std::abs(expected - next.elapsed()) <= kPositionToleranceSeconds;
}

}  // namespace melodrift
