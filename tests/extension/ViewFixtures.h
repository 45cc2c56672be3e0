#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/imaging/UIImage.h"
#include "shared/NowPlayingWidgetSnapshot.h"
#include "tests/support/SnapshotFields.h"

namespace melodrift::viewfixtures {

// The moment the view tests fix the clock at.
constexpr platform::Date kNow(700000000.0);

// The view tests build their snapshots from the shared defaults; their updatedAt is kNow.
using testsupport::makeSnapshot;
using testsupport::SnapshotFields;

inline NowPlayingWidgetEntry makeEntry(const NowPlayingWidgetSnapshot& snapshot,
                                       std::optional<platform::Data> artworkData = std::nullopt) {
  return NowPlayingWidgetEntry(kNow, snapshot, std::move(artworkData));
}

// A 4×4 PNG of a fixed pattern: real cover art without bloating the goldens.
inline platform::Data tinyArtworkPNG() {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 60), 120, 255});
    }
  }
  return platform::UIImage(4, 4, std::move(rgba)).encodePNG();
}

}  // namespace melodrift::viewfixtures
