/*
 * Holds a list of entries together with the policy for reloading it, as one value to be read,
 * compared or printed.
 */
#pragma once

#include <ostream>
#include <utility>
#include <vector>

#include "platform/widgets/TimelineEntry.h"
#include "platform/widgets/TimelineReloadPolicy.h"

namespace platform {

// What a provider hands the host: entries in date order and when to ask again.
template <TimelineEntry Entry>
class Timeline {
 public:
  // The entries stay in the order given, so the provider must pass them already sorted by date.
  Timeline(std::vector<Entry> entries, TimelineReloadPolicy policy)
      : entries_(std::move(entries)), policy_(policy) {}

  const std::vector<Entry>& entries() const { return entries_; }
  const TimelineReloadPolicy& policy() const { return policy_; }

  // Usable only when Entry has == itself, which TimelineEntry does not ask for.
  bool operator==(const Timeline&) const = default;

 private:
  std::vector<Entry> entries_;
  TimelineReloadPolicy policy_;
};

template <TimelineEntry Entry>
std::ostream& operator<<(std::ostream& out, const Timeline<Entry>& timeline) {
  out << "Timeline{entries: [";
  // Empty before the first entry, so two entries print as [a, b] and none as [].
  const char* separator = "";
  for (const Entry& entry : timeline.entries()) {
    out << separator << entry;
    separator = ", ";
  }
  return out << "], policy: " << timeline.policy() << "}";
}

}  // namespace platform
