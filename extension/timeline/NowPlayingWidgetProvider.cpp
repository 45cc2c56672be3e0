/*
 * Answers the host's three requests from the shared store: a fixed placeholder, a single current
 * entry, or a one-entry timeline with a reload date. Snapshot and artwork come from two separate
 * loads, which are then moved into one entry.
 */
#include "extension/timeline/NowPlayingWidgetProvider.h"

#include <optional>
#include <utility>
#include <vector>

#include "shared/NowPlayingWidgetStore.h"

namespace melodrift {

NowPlayingWidgetEntry NowPlayingWidgetProvider::placeholder(
    const platform::TimelineProviderContext& /*context*/) const {
  return NowPlayingWidgetEntry(platform::Date::now(), NowPlayingWidgetSnapshot::empty(),
                               std::nullopt);
}

void NowPlayingWidgetProvider::getSnapshot(
    const platform::TimelineProviderContext& /*context*/,
    const platform::SnapshotCompletion<Entry>& completion) const {
  NowPlayingWidgetSnapshot snapshot = NowPlayingWidgetStore::load();
  std::optional<platform::Data> artworkData = NowPlayingWidgetStore::loadArtworkData();
  // Dated after the loads: the gallery shows the state as it is at this moment.
  const platform::Date date = platform::Date::now();
  completion(NowPlayingWidgetEntry(date, std::move(snapshot), std::move(artworkData)));
}

void NowPlayingWidgetProvider::getTimeline(
    const platform::TimelineProviderContext& /*context*/,
    const platform::TimelineCompletion<Entry>& completion) const {
  // Read before the loads: the reload date counts from the entry's date.
  const platform::Date now = platform::Date::now();
  NowPlayingWidgetSnapshot snapshot = NowPlayingWidgetStore::load();
  std::optional<platform::Data> artworkData = NowPlayingWidgetStore::loadArtworkData();
  // Must be chosen before the snapshot is moved into the entry below.
  const double interval =
      snapshot.isPlaying() ? kReloadWhilePlayingSeconds : kReloadOtherwiseSeconds;
  std::vector<Entry> entries;
  // One entry is enough: nothing newer is known until the next reload reads the store again.
  entries.emplace_back(now, std::move(snapshot), std::move(artworkData));
  // With now at 1000 s, the reload date is 1300 s while playing and 1900 s otherwise.
  completion(platform::Timeline<Entry>(
      std::move(entries), platform::TimelineReloadPolicy::after(now.addingTimeInterval(interval))));
}

}  // namespace melodrift
