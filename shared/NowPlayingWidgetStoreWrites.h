#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// The store's writes with their outcome, for the host application's tools,
// which must say whether a write landed. NowPlayingWidgetStore makes the same
// writes and, for the widget's callers, reports nothing.
struct NowPlayingWidgetStoreWrites {
  // Nothing when the write landed; otherwise why it did not.
  using Failure = std::optional<std::string>;

  // A record the widget would not read (longer than
  // NowPlayingWidgetStore::kMaximumSnapshotBytes) is refused, and the earlier one stays.
  static Failure save(const NowPlayingWidgetSnapshot& snapshot);
  // The tools publish no more upcoming tracks than this: the large widget shows
  // three, and a long queue then stays far inside the record's bound.
  static constexpr std::size_t kPublishedUpcomingTracks = 32;
  // Stores the cover art, or removes it when `data` is absent. Art longer than
  // NowPlayingWidgetStore::kMaximumArtworkBytes is refused, and the earlier art stays.
  static Failure saveArtworkData(const std::optional<platform::Data>& data);
  // Removes the record and the cover art.
  static Failure clear();
};

}  // namespace melodrift
