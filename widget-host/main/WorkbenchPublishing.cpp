/*
 * Supplies the two callbacks that carry workbench edits into the now-playing widget's store, one
 * for the record and one for the cover art.
 */
#include "widget-host/main/WorkbenchPublishing.h"

#include "shared/NowPlayingWidgetStore.h"
#include "shared/NowPlayingWidgetStoreWrites.h"

namespace platform {

WorkbenchPublisher sharedSuitePublisher() {
  using melodrift::NowPlayingWidgetSnapshot;
  using melodrift::NowPlayingWidgetStoreWrites;
  return WorkbenchPublisher{
      [](const WorkbenchRecord& edited) {
        // Loaded anew at each save: album, duration, star and format badge are carried over from
        // it.
        const NowPlayingWidgetSnapshot last = melodrift::NowPlayingWidgetStore::load();
        std::vector<melodrift::UpcomingTrackSnapshot> queue;
        // The edited queue replaces the stored one whole, so an empty one is saved as empty.
        for (const WorkbenchRecord::Track& track : edited.queue)
          queue.emplace_back(track.title, track.artist);
        return NowPlayingWidgetStoreWrites::save(NowPlayingWidgetSnapshot(
            edited.title, edited.artist, last.album(), edited.playing, edited.elapsed,
            last.duration(), Date::now(), last.isStarred(), std::move(queue), last.formatBadge()));
      },
      [](const Data& cover) { return NowPlayingWidgetStoreWrites::saveArtworkData(cover); }};
}

}  // namespace platform
