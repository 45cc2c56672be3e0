/*
 * Supplies the process-wide fallback snapshot and a one-line text form of a snapshot for streams.
 * The text form quotes strings, and streams the queue through the track's own operator.
 */
#include "shared/NowPlayingWidgetSnapshot.h"

#include <iomanip>

namespace melodrift {

const NowPlayingWidgetSnapshot& NowPlayingWidgetSnapshot::empty() {
  // A function-local static: made once, on first use, safely under concurrent first use.
  static const NowPlayingWidgetSnapshot fallback("Nothing Playing", "Open Melodrift", "", false, 0,
                                                 0, platform::Date::now(), false, {}, std::nullopt);
  return fallback;
}

std::ostream& operator<<(std::ostream& out, const NowPlayingWidgetSnapshot& snapshot) {
  out << "NowPlayingWidgetSnapshot(title: " << std::quoted(snapshot.title())
      << ", artist: " << std::quoted(snapshot.artist())
      << ", album: " << std::quoted(snapshot.album()) << ", isPlaying: " << std::boolalpha
      << snapshot.isPlaying() << ", elapsed: " << snapshot.elapsed()
      << ", duration: " << snapshot.duration() << ", updatedAt: " << snapshot.updatedAt()
      << ", isStarred: " << snapshot.isStarred() << ", upcomingTracks: [";
  // Empty before the first track, so two tracks print as [a, b] and an empty queue as [].
  const char* separator = "";
  for (const auto& track : snapshot.upcomingTracks()) {
    out << separator << track;
    separator = ", ";
  }
  out << "], formatBadge: ";
  // Quoting keeps a badge whose text is absent apart from no badge at all.
  if (snapshot.formatBadge()) {
    out << std::quoted(*snapshot.formatBadge());
  } else {
    out << "absent";
  }
  return out << ")";
}

}  // namespace melodrift
