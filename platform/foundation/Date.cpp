/*
 * Turns moments into ISO 8601 text and back, and takes the current time from the platform clock.
 * Both directions pass through Unix seconds and the C calendar structure: writing uses gmtime_r,
 * reading uses timegm. The reader eats its text from the front through two small helpers, so each
 * step sees only what is left, and nothing may remain at the end.
 */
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
  // Beyond about 31 000 years a moment has no calendar form here, and the
  // conversion to time_t below would overflow.
  if (!std::isfinite(unix) || std::fabs(unix) > 1e12) return "invalid-date";
  // Rounded to the millisecond first, so that .9996 s carries into the next second.
  const double totalMillis = std::round(unix * 1000.0);
  // Floor, not truncation, keeps the milliseconds from 0 to 999 before 1970 too: -0.25 s gives
  // -250 ms, whole second -1 and 750 ms.
  const double wholeSeconds = std::floor(totalMillis / 1000.0);
  const auto millis = static_cast<int>(totalMillis - wholeSeconds * 1000.0);
  const auto time = static_cast<std::time_t>(wholeSeconds);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return "invalid-date";
  // Seven 32-bit ints of at most 11 characters, seven separators and the final NUL need 85 bytes,
  // so the text is not cut short.
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
  return text;
}

namespace {

// The number in the next `digits` characters, consumed from `text`; nothing when they are not
// digits.
std::optional<int> digitsAt(std::string_view& text, std::size_t digits) {
  // On failure the text is left as it was; signs and spaces are refused like letters.
  if (text.size() < digits) return std::nullopt;
  int value = 0;
  for (std::size_t index = 0; index < digits; ++index) {
    if (text[index] < '0' || text[index] > '9') return std::nullopt;
    value = value * 10 + (text[index] - '0');
  }
  text.remove_prefix(digits);
  return value;
}

bool consume(std::string_view& text, char expected) {
  if (text.empty() || text.front() != expected) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<Date> Date::fromISO8601(std::string_view text) {
  std::tm parts{};
  const auto year = digitsAt(text, 4);
  if (!year || !consume(text, '-')) return std::nullopt;
  const auto month = digitsAt(text, 2);
  if (!month || !consume(text, '-')) return std::nullopt;
  const auto day = digitsAt(text, 2);
  if (!day || !consume(text, 'T')) return std::nullopt;
  const auto hour = digitsAt(text, 2);
  if (!hour || !consume(text, ':')) return std::nullopt;
  const auto minute = digitsAt(text, 2);
  if (!minute || !consume(text, ':')) return std::nullopt;
  const auto second = digitsAt(text, 2);
  if (!second) return std::nullopt;
  // Second 60 is refused, so a leap second does not parse; the day's upper limit is left to the
  // check after timegm.
  if (*month < 1 || *month > 12 || *day < 1 || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  double fraction = 0;
  if (consume(text, '.')) {
    double scale = 0.1;
    const std::size_t before = text.size();
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
      // With .25 this adds 2 times 0.1, then 5 times 0.01.
      fraction += (text.front() - '0') * scale;
      scale /= 10;
      text.remove_prefix(1);
    }
    if (text.size() == before) return std::nullopt;
  }
  int offsetSeconds = 0;
  if (!consume(text, 'Z')) {
    const bool ahead = consume(text, '+');
    if (!ahead && !consume(text, '-')) return std::nullopt;
    const auto offsetHours = digitsAt(text, 2);
    if (!offsetHours || !consume(text, ':')) return std::nullopt;
    const auto offsetMinutes = digitsAt(text, 2);
    if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
    // +02:00 gives 7200, which is subtracted below: 12:00+02:00 is 10:00 UTC.
    offsetSeconds = (ahead ? 1 : -1) * (*offsetHours * 3600 + *offsetMinutes * 60);
  }
  if (!text.empty()) return std::nullopt;
  parts.tm_year = *year - 1900;
  parts.tm_mon = *month - 1;
  parts.tm_mday = *day;
  parts.tm_hour = *hour;
  parts.tm_min = *minute;
  parts.tm_sec = *second;
  // timegm reads the fields as UTC whatever the local time zone, and normalizes them in place,
  // which the next check relies on.
  const std::time_t unix = ::timegm(&parts);
  // timegm rolls 31 April over into 1 May: such a day is not a date.
  if (parts.tm_mday != *day || parts.tm_mon != *month - 1) return std::nullopt;
  return fromUnixTime(static_cast<double>(unix) - offsetSeconds + fraction);
}

std::ostream& operator<<(std::ostream& out, const Date& date) {
  // A separate stream keeps the fixed format and precision from sticking to the caller's.
  std::ostringstream seconds;
  seconds << std::fixed << std::setprecision(3) << date.timeIntervalSinceReferenceDate();
  return out << date.toString() << " (" << seconds.str() << ")";
}

}  // namespace platform
