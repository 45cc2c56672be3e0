#pragma once

#include <concepts>

#include "platform/toolkit/Styles.h"
#include "platform/widgets/TimelineEntry.h"

namespace platform {

// How a widget's entries are shown to the host. They go one way only: the
// host asks for views by the id an entry went with (see KeptEntries), so an
// entry's JSON says what the host may show or log, never what the views need.
// The program specialises it for each entry type it hands the host:
//   static Properties encode(const Entry&);     // a JSON object with a "date"
template <typename Entry>
struct TimelineEntryCoding;

template <typename Entry>
concept CodableTimelineEntry = TimelineEntry<Entry> && requires(const Entry& entry) {
  { TimelineEntryCoding<Entry>::encode(entry) } -> std::same_as<Properties>;
};

}  // namespace platform
