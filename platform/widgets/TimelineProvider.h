#pragma once

#include <concepts>
#include <functional>

#include "platform/widgets/Timeline.h"
#include "platform/widgets/TimelineEntry.h"
#include "platform/widgets/TimelineProviderContext.h"

namespace platform {

// The completions a provider calls, once each, with its answer.
template <TimelineEntry Entry>
using SnapshotCompletion = std::function<void(Entry)>;
template <TimelineEntry Entry>
using TimelineCompletion = std::function<void(Timeline<Entry>)>;

// The timeline-provider role: how the host gets content for a widget. A
// provider names its entry type; it offers no relevance of its own, so the
// host's default (none) applies.
template <typename Provider>
concept TimelineProvider = TimelineEntry<typename Provider::Entry> &&
    requires(const Provider& provider, const TimelineProviderContext& context,
             SnapshotCompletion<typename Provider::Entry> snapshotCompletion,
             TimelineCompletion<typename Provider::Entry> timelineCompletion) {
  { provider.placeholder(context) } -> std::same_as<typename Provider::Entry>;
  provider.getSnapshot(context, snapshotCompletion);
  provider.getTimeline(context, timelineCompletion);
};

}  // namespace platform
