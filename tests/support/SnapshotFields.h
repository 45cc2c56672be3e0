#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace testsupport {

// A snapshot's fields with plain defaults, so a test names only what it is
// about: makeSnapshot({.title = "T", .isPlaying = true}). Designated
// initialisers keep the record's own order.
struct SnapshotFields {
  std::string title = "Glass Harbour";
  std::string artist = "The Lanterns";
  std::string album = "Tidewater";
  bool isPlaying = false;
  double elapsed = 0;
  double duration = 200;
  platform::Date updatedAt = platform::Date(700000000.0);
  bool isStarred = false;
  std::vector<melodrift::UpcomingTrackSnapshot> upcomingTracks = {};
  std::optional<std::string> formatBadge = std::nullopt;
};

inline melodrift::NowPlayingWidgetSnapshot makeSnapshot(const SnapshotFields& fields) {
  return melodrift::NowPlayingWidgetSnapshot(
      fields.title, fields.artist, fields.album, fields.isPlaying, fields.elapsed, fields.duration,
      fields.updatedAt, fields.isStarred, fields.upcomingTracks, fields.formatBadge);
}

}  // namespace testsupport
