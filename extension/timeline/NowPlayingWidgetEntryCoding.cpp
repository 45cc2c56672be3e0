/*
 * Flattens a timeline entry into the record sent to the widget host, with the date as seconds from
 * the reference date and the cover as a mere yes or no.
 */
#include "extension/timeline/NowPlayingWidgetEntryCoding.h"

namespace platform {

using melodrift::NowPlayingWidgetEntry;

protocol::Entry TimelineEntryCoding<NowPlayingWidgetEntry>::encode(
    const NowPlayingWidgetEntry& entry) {
  const melodrift::NowPlayingWidgetSnapshot& snapshot = entry.snapshot();
  // The playback word comes first: a paused, starred track gives "paused", "starred".
  std::vector<std::string> status{snapshot.isPlaying() ? "playing" : "paused"};
  if (snapshot.isStarred()) status.emplace_back("starred");
  return protocol::Entry{.id = 0,
                         .date = entry.date().timeIntervalSinceReferenceDate(),
                         .title = snapshot.title(),
                         .subtitle = snapshot.artist(),
                         .status = std::move(status),
                         .hasCover = entry.artworkData().has_value()};
}

}  // namespace platform
