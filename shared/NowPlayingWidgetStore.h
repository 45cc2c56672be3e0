#pragma once

#include <cstddef>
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
  // A longer record reads as empty, and writing one is refused: decoding it
  // could take more memory than the extension has. 1 MiB holds a queue of
  // thousands of tracks.
  static constexpr std::size_t kMaximumSnapshotBytes = 1024 * 1024;
  // Longer artwork reads as absent. Its bytes never leave the extension, and a
  // file this large stays in its file and is read in pieces by the decoders,
  // so its size costs reading time, not memory; the bound keeps that finite.
  static constexpr std::size_t kMaximumArtworkBytes = 64 * 1024 * 1024;
};

}  // namespace melodrift
