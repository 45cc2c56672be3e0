#include "platform/foundation/Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "platform/foundation/Clock.h"

namespace platform {

Date Date::now() { return Clock::current().now(); }

std::string Date::toString() const {
  const double unix = timeIntervalSince1970();
  if (!std::isfinite(unix)) return "invalid-date";
  const double wholeSeconds = std::floor(unix);
  const auto millis = static_cast<int>(std::lround((unix - wholeSeconds) * 1000.0));
  const auto time = static_cast<std::time_t>(wholeSeconds);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return "invalid-date";
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                millis > 999 ? 999 : millis);
  return text;
}

std::ostream& operator<<(std::ostream& out, const Date& date) {
  std::ostringstream seconds;
  seconds << std::fixed << std::setprecision(3) << date.timeIntervalSinceReferenceDate();
  return out << date.toString() << " (" << seconds.str() << ")";
}

}  // namespace platform
