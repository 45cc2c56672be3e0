#pragma once

#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/DateNames.h"

namespace platform {

// The lock screen's clock as the platform draws it, in the host's time zone:
// the time in 24-hour form ("09:41") and the date above it ("Friday 18 December"),
// named in the host's language.
struct LockScreenClock {
  std::string time;
  std::string date;
  bool operator==(const LockScreenClock&) const = default;
};

LockScreenClock lockScreenClock(Date moment, const DateNames& names);

}  // namespace platform
