#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// The operations on the state shared with the host application. Nothing here
// throws, reports or logs: what cannot be read reads as empty or absent, and a
// failed write leaves the earlier state.
struct NowPlayingWidgetStore {
  // "group." followed by the app identifier prefix.
  static std::string appGroup();
  // The App Group's shared container, worked out afresh at each use.
  static std::optional<platform::URL> containerURL();
  // "nowPlayingArtwork.jpg" inside the container.
  static std::optional<platform::URL> artworkURL();

  static NowPlayingWidgetSnapshot load();
  static std::optional<platform::Data> loadArtworkData();

  static void save(const NowPlayingWidgetSnapshot& snapshot);
  static void saveArtworkData(const std::optional<platform::Data>& data);
  static void clear();

  // The key of the snapshot in the shared suite, and the artwork's file name.
  static constexpr const char* kSnapshotKey = "nowPlayingSnapshot";
  static constexpr const char* kArtworkFileName = "nowPlayingArtwork.jpg";
};

}  // namespace melodrift
