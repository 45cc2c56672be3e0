/*
 * Turns a moment into the clock's three strings, using the C library's local time and the caller's
 * day and month names.
 */
#include "widget-host/screen/LockScreenClock.h"

#include <cmath>
#include <ctime>

namespace platform {
namespace {

std::string twoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

LockScreenClock lockScreenClock(Date moment, const DateNames& names) {
  // Floor rounds down where a plain cast would round toward zero: -0.5 belongs to second -1, not
  // 0.
  const auto seconds = static_cast<std::time_t>(std::floor(moment.timeIntervalSince1970()));
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  const std::string day = std::to_string(local.tm_mday);
  return LockScreenClock{twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min),
                         names.weekday(local.tm_wday) + " " + day + " " + names.month(local.tm_mon),
                         names.shortWeekday(local.tm_wday) + " " + day};
}

}  // namespace platform
