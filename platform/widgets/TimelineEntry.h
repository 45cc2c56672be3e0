#pragma once

#include <concepts>

#include "platform/foundation/Date.h"

namespace platform {

// The timeline-entry role: a value the host shows from its `date()` on.
// Entries carry no relevance; the host treats every entry as equally relevant.
template <typename Entry>
concept TimelineEntry = std::copy_constructible<Entry> && requires(const Entry& entry) {
  { entry.date() } -> std::convertible_to<Date>;
};

}  // namespace platform
