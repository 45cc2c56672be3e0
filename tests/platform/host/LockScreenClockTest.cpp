#include "platform/host/screen/LockScreenClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform {
namespace {

// Sets the process's time zone for one test.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(LockScreenClockTest, ShowsTheHostsLocalTimeAndDate) {
  struct Case {
    const char* zone;
    double unixTime;
    LockScreenClock expected;
  };
  const Case cases[] = {
      {"UTC0", 1797625860, {"20:31", "Friday 18 December"}},
      // Minutes are whole: 09:01:59 is still 09:01, with the leading zero.
      {"UTC0", 1797584519, {"09:01", "Friday 18 December"}},
      // Five hours behind, the day before.
      {"EST5", 1797563940, {"22:19", "Thursday 17 December"}},
      {"UTC0", 946684800, {"00:00", "Saturday 1 January"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.zone) + " " + std::to_string(row.unixTime));
    ScopedTimeZone zone(row.zone);
    EXPECT_EQ(lockScreenClock(Date::fromUnixTime(row.unixTime)), row.expected);
  }
}

}  // namespace
}  // namespace platform
