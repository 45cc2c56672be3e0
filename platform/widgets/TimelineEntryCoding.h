#pragma once

#include <concepts>

#include "platform/widgets/TimelineEntry.h"
#include "platform/widgets/WidgetProtocolMessages.h"

namespace platform {

// How a widget's entries are shown to the host. They go one way only: the
// host asks for views by the id an entry went with (see KeptEntries), so an
// entry's JSON says what the host may show or log, never what the views need.
// The program specialises it for each entry type it hands the host:
//   static protocol::Entry encode(const Entry&);  // the id is the caller's to set
template <typename Entry>
struct TimelineEntryCoding;

template <typename Entry>
concept CodableTimelineEntry = TimelineEntry<Entry> && requires(const Entry& entry) {
  { TimelineEntryCoding<Entry>::encode(entry) } -> std::same_as<protocol::Entry>;
};

}  // namespace platform
