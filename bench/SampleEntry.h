#pragma once

// The demo player's sample snapshot and cover as one timeline entry, read from
// the source tree, and the view of each widget family built from it.

#include <array>
#include <stdexcept>
#include <string>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "extension/views/NowPlayingWidgetView.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/URL.h"
#include "platform/toolkit/View.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "platform/widgets/WidgetFamily.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"

namespace benchsample {

inline constexpr std::array<platform::WidgetFamily, 6> kFamilies{
    platform::WidgetFamily::systemSmall,          platform::WidgetFamily::systemMedium,
    platform::WidgetFamily::systemLarge,          platform::WidgetFamily::accessoryCircular,
    platform::WidgetFamily::accessoryRectangular, platform::WidgetFamily::accessoryInline,
};

// The entry is dated 10 s after the snapshot was taken, so the bar is live.
inline constexpr double kSecondsAfterUpdate = 10;

inline platform::Data sourceFile(const std::string& relativePath) {
  const auto data = platform::Data::contentsOf(
      platform::URL::fileURL(std::string(MELODRIFT_BENCH_SOURCE_DIR) + "/" + relativePath));
  if (!data) throw std::runtime_error("cannot read " + relativePath + " in the source tree");
  return *data;
}

// examples/demo-player/sample/snapshot.json with cover.jpg.
inline melodrift::NowPlayingWidgetEntry sampleEntry() {
  const auto snapshot = platform::JSONDecoder().decode(
      sourceFile("examples/demo-player/sample/snapshot.json"), melodrift::decodeNowPlayingWidgetSnapshot);
  const platform::Date date = snapshot.updatedAt().addingTimeInterval(kSecondsAfterUpdate);
  return melodrift::NowPlayingWidgetEntry(date, snapshot, sourceFile("examples/demo-player/sample/cover.jpg"));
}

// The widget's root view body as the host builds it for `family`.
inline platform::View familyTree(const melodrift::NowPlayingWidgetEntry& entry, platform::WidgetFamily family) {
  const platform::ScopedWidgetEnvironment environment({.widgetFamily = family});
  return melodrift::NowPlayingWidgetView(entry).body();
}

}  // namespace benchsample
