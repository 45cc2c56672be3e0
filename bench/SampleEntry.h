#pragma once

// The demo player's sample snapshot and cover as one timeline entry, read from
// the source tree, and the view of each widget family built from it.

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "extension/views/NowPlayingWidgetView.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/URL.h"
#include "platform/toolkit/View.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "platform/widgets/WidgetFamily.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"
#include "widget-host/geometry/DeviceGeometry.h"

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

// apps/demo-player/sample/snapshot.json with cover.jpg.
inline melodrift::NowPlayingWidgetEntry sampleEntry() {
  const auto snapshot =
      platform::JSONDecoder().decode(sourceFile("apps/demo-player/sample/snapshot.json"),
                                     melodrift::decodeNowPlayingWidgetSnapshot);
  const platform::Date date = snapshot.updatedAt().addingTimeInterval(kSecondsAfterUpdate);
  return melodrift::NowPlayingWidgetEntry(date, snapshot,
                                          sourceFile("apps/demo-player/sample/cover.jpg"));
}

// The sample entry with `tracks` queued tracks and, when `titleBytes` is
// given, a title of that many bytes.
inline melodrift::NowPlayingWidgetEntry sampleEntryWith(std::size_t tracks,
                                                        std::size_t titleBytes = 0) {
  const auto sample = sampleEntry();
  const auto& s = sample.snapshot();
  std::vector<melodrift::UpcomingTrackSnapshot> queue;
  queue.reserve(tracks);
  for (std::size_t i = 0; i < tracks; ++i) {
    queue.emplace_back("Queued Track Number " + std::to_string(i),
                       "Some Artist " + std::to_string(i % 17));
  }
  std::string title = s.title();
  if (titleBytes > 0) {
    title.clear();
    while (title.size() < titleBytes) title += "Lanterns Over Tidewater ";
    title.resize(titleBytes);
  }
  return melodrift::NowPlayingWidgetEntry(
      sample.date(),
      melodrift::NowPlayingWidgetSnapshot(title, s.artist(), s.album(), s.isPlaying(), s.elapsed(),
                                          s.duration(), s.updatedAt(), s.isStarred(),
                                          std::move(queue), s.formatBadge()),
      sample.artworkData());
}

// The widget's root view body as the extension builds it for `family` on the
// standard phone at @3x, the size and scale the host asks for.
inline platform::View familyTree(const melodrift::NowPlayingWidgetEntry& entry,
                                 platform::WidgetFamily family) {
  const auto& geometry = platform::DeviceGeometry::standard().family(family);
  const platform::ScopedWidgetEnvironment environment(
      {.widgetFamily = family,
       .displaySize = {geometry.widthPoints, geometry.heightPoints},
       .displayScale = 3});
  return melodrift::NowPlayingWidgetView(entry).body();
}

}  // namespace benchsample
