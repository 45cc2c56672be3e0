/*
 * Checks the conversion between Date, held as seconds since 2001-01-01T00:00:00Z, and ISO 8601
 * text. One table feeds texts to Date::fromISO8601 and compares the seconds or the refusal,
 * another compares toString with exact texts, and a round trip joins the two directions. The tests
 * share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/Date.h"

namespace platform {
namespace {

struct ISO8601Case {
  const char* text;
  std::optional<double> secondsSinceReferenceDate;  // nothing: refused
};

// An offset is subtracted to reach UTC: 14:00 at +02:00 and 07:30 at -04:30 are both 12:00Z.
TEST(Date, ReadsISO8601MomentsAndRefusesWhatIsNotOne) {
  // 2026-05-01T12:00:00Z is 799329600 s after 2001-01-01T00:00:00Z.
  const ISO8601Case cases[] = {
      {"2001-01-01T00:00:00Z", 0.0},
      {"2001-01-01T00:00:00.5Z", 0.5},
      {"2000-12-31T23:59:59.250Z", -0.75},
      {"2026-05-01T12:00:00Z", 799329600.0},
      {"2026-05-01T12:00:00.000Z", 799329600.0},
      {"2026-05-01T14:00:00+02:00", 799329600.0},
      {"2026-05-01T07:30:00-04:30", 799329600.0},
      {"2024-02-29T00:00:00Z", 730857600.0},
      {"", std::nullopt},
      {"799329600", std::nullopt},
      {"2026-05-01", std::nullopt},
      {"2026-05-01 12:00:00Z", std::nullopt},
      {"2026-05-01T12:00:00", std::nullopt},
      {"2026-05-01T12:00Z", std::nullopt},
      {"2026-05-01T12:00:00.Z", std::nullopt},
      {"2026-05-01T12:00:00Z ", std::nullopt},
      {"2026-05-01T12:00:00+0200", std::nullopt},
      {"2026-13-01T12:00:00Z", std::nullopt},
      {"2026-04-31T12:00:00Z", std::nullopt},
      {"2025-02-29T12:00:00Z", std::nullopt},
      {"2026-05-01T24:00:00Z", std::nullopt},
      {"2026-05-01T12:60:00Z", std::nullopt},
      {"+2026-05-01T12:00:00Z", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const auto date = Date::fromISO8601(text);
    // A mismatch ends the test here, so expected is dereferenced below only when it holds a value.
    ASSERT_EQ(date.has_value(), expected.has_value());
    if (date) {
      EXPECT_DOUBLE_EQ(date->timeIntervalSinceReferenceDate(), *expected);
    }
  }
}

TEST(Date, ReadsBackWhatItWrites) {
  // -31536000.001 is 365 days and a millisecond before the reference date. As 2000 has 366 days,
  // that is 2000-01-01T23:59:59.999Z.
  for (const double seconds : {0.0, 819318752.427, -31536000.001, 799329600.999}) {
    const Date date(seconds);
    const auto read = Date::fromISO8601(date.toString());
    ASSERT_TRUE(read) << date.toString();
    // The text has three decimals, so rounding may move a moment by up to half a millisecond.
    EXPECT_NEAR(read->timeIntervalSinceReferenceDate(), seconds, 0.0005) << date.toString();
  }
}

TEST(Date, WritesMillisecondsRoundedWithTheirCarryAndNoCalendarFormBeyondRange) {
  // 59.9996 rounds to 60.000 and carries into the minute. -0.0004 rounds to zero, but -0.0006
  // rounds to -0.001, the last millisecond of 2000.
  const struct {
    double secondsSinceReferenceDate;
    const char* text;
  } rows[] = {
      {0.0, "2001-01-01T00:00:00.000Z"},
      {59.9996, "2001-01-01T00:01:00.000Z"},
      {-0.0004, "2001-01-01T00:00:00.000Z"},
      {-0.0006, "2000-12-31T23:59:59.999Z"},
      {1e300, "invalid-date"},
      {-1e300, "invalid-date"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.secondsSinceReferenceDate);
    EXPECT_EQ(Date(row.secondsSinceReferenceDate).toString(), row.text);
  }
}

}  // namespace
}  // namespace platform
