#pragma once

#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/DateNames.h"

namespace platform {

// The lock screen's clock as the platform draws it, in the host's time zone:
// the time in 24-hour form ("09:41") and the date above it ("Friday 18 December"),
// named in the host's language; the date's short form ("Fri 18") where an
// inline accessory shares its line.
struct LockScreenClock {
  std::string time;
  std::string date;
  std::string shortDate;
  bool operator==(const LockScreenClock&) const = default;
};

LockScreenClock lockScreenClock(Date moment, const DateNames& names);

}  // namespace platform
