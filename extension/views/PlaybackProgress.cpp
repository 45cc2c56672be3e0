#include "extension/views/PlaybackProgress.h"

namespace melodrift {

std::ostream& operator<<(std::ostream& out, const LiveInterval& interval) {
  return out << "LiveInterval(" << interval.start << " … " << interval.end << ")";
}

double playedFraction(const NowPlayingWidgetSnapshot& snapshot) {
  if (!(snapshot.duration() > 0)) return 0;
  const double ratio = snapshot.elapsed() / snapshot.duration();
  // Written as "not ≥ 0" so that a NaN ratio also lands on 0.
  if (!(ratio >= 0)) return 0;
  return ratio >= 1 ? 1 : ratio;
}

LiveInterval liveInterval(const NowPlayingWidgetSnapshot& snapshot) {
  const platform::Date start = snapshot.updatedAt().addingTimeInterval(-snapshot.elapsed());
  // A NaN duration also takes the one-second span, so start never lies after end.
  const double spanSeconds = snapshot.duration() > 1 ? snapshot.duration() : 1.0;
  return {start, start.addingTimeInterval(spanSeconds)};
}

platform::View playbackProgressView(const NowPlayingWidgetSnapshot& snapshot) {
  const LiveInterval interval = liveInterval(snapshot);
  // The static bar shows the position as published, not advanced to now.
  if (snapshot.isPlaying() && snapshot.duration() > 0 && interval.end > platform::Date::now()) {
    return platform::ProgressView(interval.start, interval.end, false);
  }
  return platform::ProgressView(playedFraction(snapshot), 1);
}

}  // namespace melodrift
