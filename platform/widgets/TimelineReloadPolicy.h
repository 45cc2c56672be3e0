#pragma once

#include <optional>
#include <ostream>

#include "platform/foundation/Date.h"

namespace platform {

// When the host should ask the provider for a new timeline.
class TimelineReloadPolicy {
 public:
  enum class Kind { atEnd, after, never };

  // Ask again once the last entry's date has passed.
  static TimelineReloadPolicy atEnd() { return TimelineReloadPolicy(Kind::atEnd, std::nullopt); }
  // Ask again once `date` has passed; the host picks the actual moment.
  static TimelineReloadPolicy after(Date date) { return TimelineReloadPolicy(Kind::after, date); }
  // Never ask again on its own.
  static TimelineReloadPolicy never() { return TimelineReloadPolicy(Kind::never, std::nullopt); }

  Kind kind() const { return kind_; }
  // The moment of an `after` policy; nothing for the others.
  std::optional<Date> date() const { return date_; }

  bool operator==(const TimelineReloadPolicy&) const = default;

 private:
  TimelineReloadPolicy(Kind kind, std::optional<Date> date) : kind_(kind), date_(date) {}
  Kind kind_;
  std::optional<Date> date_;
};

std::ostream& operator<<(std::ostream& out, const TimelineReloadPolicy& policy);

}  // namespace platform
