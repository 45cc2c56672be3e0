#include "platform/widgets/WidgetProtocolMessages.h"

namespace platform::protocol {

Timeline Timeline::of(std::vector<Entry> entries, const TimelineReloadPolicy& policy) {
  const std::optional<Date> date = policy.date();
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
  return TimelineReloadPolicy::never();
}

}  // namespace platform::protocol
