#pragma once

#include <concepts>

#include "platform/toolkit/Styles.h"
#include "platform/widgets/TimelineEntry.h"

namespace platform {

// How a widget's entries cross the process boundary to the host and back.
// The program specialises it for each entry type it hands the host:
//   static Properties encode(const Entry&);     // a JSON object with a "date"
//   static Entry decode(const Properties&);     // throws DecodingError
template <typename Entry>
struct TimelineEntryCoding;

template <typename Entry>
concept CodableTimelineEntry = TimelineEntry<Entry> &&
    requires(const Entry& entry, const Properties& json) {
  { TimelineEntryCoding<Entry>::encode(entry) } -> std::same_as<Properties>;
  { TimelineEntryCoding<Entry>::decode(json) } -> std::same_as<Entry>;
};

}  // namespace platform
