/*
 * Cuts an entry's texts to the length the host shows, and turns a reload policy into the plain
 * kind and seconds a timeline carries, and back.
 */
#include "platform/widgets/WidgetProtocolMessages.h"

#include "platform/foundation/TextPrefix.h"
#include "platform/widgets/WidgetProtocol.h"

namespace platform::protocol {

Entry Entry::cutToShownBound() && {
  for (std::string* text : {&title, &subtitle}) {
    if (text->size() > kShownEntryTextBytes) *text = cutWithEllipsis(*text, kShownEntryTextBytes);
  }
  for (std::string& word : status) {
    if (word.size() > kShownEntryTextBytes) word = cutWithEllipsis(word, kShownEntryTextBytes);
  }
  return std::move(*this);
}

Timeline Timeline::of(std::vector<Entry> entries, const TimelineReloadPolicy& policy) {
  const std::optional<Date> date = policy.date();
  // A policy without a date leaves 0 here; reloadPolicy() reads the number for `after` alone.
  return Timeline{.entries = std::move(entries),
                  .policy = policy.kind(),
                  .reloadDate = date ? date->timeIntervalSinceReferenceDate() : 0};
}

TimelineReloadPolicy Timeline::reloadPolicy() const {
  switch (policy) {
    case TimelineReloadPolicy::Kind::after:
      return TimelineReloadPolicy::after(Date(reloadDate));
    case TimelineReloadPolicy::Kind::atEnd:
      return TimelineReloadPolicy::atEnd();
    case TimelineReloadPolicy::Kind::never:
      break;
  }
  // `never` breaks out of the switch to here, as does a value outside the enumeration.
  return TimelineReloadPolicy::never();
}

}  // namespace platform::protocol
