/*
 * Turns a moment into the lock screen's two texts by breaking it into local calendar fields, whose
 * numbers are zero-padded or used as indexes into the name tables.
 */
#include "platform/host/screen/LockScreenClock.h"

#include <cmath>
#include <ctime>
#include <string_view>

namespace platform {
namespace {

// English names, whatever the process locale: the page's own texts are English.
constexpr std::string_view kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};

// Holds for 0 to 99: 9 gives "09".
std::string twoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

LockScreenClock lockScreenClock(Date moment) {
  // Rounds down, so half a second before 1970 is second -1, not 0.
  const auto seconds = static_cast<std::time_t>(std::floor(moment.timeIntervalSince1970()));
  std::tm local{};
  // A moment that has no local calendar form yields two empty strings.
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  // Weekdays count from Sunday as 0 and months from January as 0, matching the tables' order.
  return LockScreenClock{twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min),
                         std::string(kWeekdays[local.tm_wday]) + " " +
                             std::to_string(local.tm_mday) + " " +
                             std::string(kMonths[local.tm_mon])};
}

}  // namespace platform
