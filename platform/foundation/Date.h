#pragma once

#include <compare>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// A point in time: seconds as a double since 2001-01-01 00:00:00 UTC.
class Date {
 public:
  // Seconds between the Unix epoch and the reference date.
  static constexpr double kUnixEpochToReferenceDate = 978307200.0;

  constexpr explicit Date(double timeIntervalSinceReferenceDate)
      : seconds_(timeIntervalSinceReferenceDate) {}

  // The current time of the platform clock (see Clock.h).
  static Date now();
  static constexpr Date fromUnixTime(double secondsSince1970) {
    return Date(secondsSince1970 - kUnixEpochToReferenceDate);
  }

  constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
  constexpr double timeIntervalSince1970() const { return seconds_ + kUnixEpochToReferenceDate; }
  constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
  constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

  constexpr auto operator<=>(const Date&) const = default;

  // ISO 8601 in UTC with milliseconds, for people reading logs and tools' output.
  std::string toString() const;
  // A moment written as toString() writes it, or with any fraction of a second,
  // without one, or with an offset (+02:00) instead of Z; nothing otherwise.
  static std::optional<Date> fromISO8601(std::string_view text);

 private:
  double seconds_;
};

std::ostream& operator<<(std::ostream& out, const Date& date);

}  // namespace platform
