#pragma once

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "platform/widgets/TimelineProvider.h"

namespace melodrift {

// Turns what the host application published into timeline entries. Keeps no
// state: every call reads the store afresh, and each completion is called
// exactly once, on the caller's thread, before the call returns.
struct NowPlayingWidgetProvider {
  using Entry = NowPlayingWidgetEntry;

  // Reload rhythm: while a track plays the snapshot goes stale sooner.
  static constexpr double kReloadWhilePlayingSeconds = 300;
  static constexpr double kReloadOtherwiseSeconds = 900;

  // The fallback state dated now, without touching the store.
  NowPlayingWidgetEntry placeholder(const platform::TimelineProviderContext& context) const;
  // The published state with its artwork, dated after the loads.
  void getSnapshot(const platform::TimelineProviderContext& context,
                   const platform::SnapshotCompletion<Entry>& completion) const;
  // One entry of the published state dated now, reloading 300 s on while
  // playing and 900 s on otherwise.
  void getTimeline(const platform::TimelineProviderContext& context,
                   const platform::TimelineCompletion<Entry>& completion) const;
};

static_assert(platform::TimelineProvider<NowPlayingWidgetProvider>);

}  // namespace melodrift
