#include "widget-host/screen/LockScreenClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/foundation/Locale.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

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
      {"UTC0", 1797625860, {"20:31", "Friday 18 December", "Fri 18"}},
      // Minutes are whole: 09:01:59 is still 09:01, with the leading zero.
      {"UTC0", 1797584519, {"09:01", "Friday 18 December", "Fri 18"}},
      // Five hours behind, the day before.
      {"EST5", 1797563940, {"22:19", "Thursday 17 December", "Thu 17"}},
      {"UTC0", 946684800, {"00:00", "Saturday 1 January", "Sat 1"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.zone) + " " + std::to_string(row.unixTime));
    ScopedTimeZone zone(row.zone);
    EXPECT_EQ(lockScreenClock(Date::fromUnixTime(row.unixTime), DateNames(*Locale::fromName(""))),
              row.expected);
  }
}

// Builds some of the system's locales into a folder of the test's own, and
// has the C library look for locales there alone, so the test sees the same
// locales on any machine, whatever it has installed.
class LockScreenClockLocaleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "melodrift-locales-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
    for (const char* name : {"de_DE", "fr_FR", "ar_EG", "he_IL", "ja_JP"}) {
      const auto built = testsupport::runCommand(
          {"localedef", "-i", name, "-f", "UTF-8", folder_ + "/" + name + ".UTF-8"});
      built_ = built_ && !folder_.empty() && built.status == 0;
    }
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  void SetUp() override {
    ASSERT_TRUE(built_) << "localedef could not build the test's locales (the locales package)";
    ::setenv("LOCPATH", folder_.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("LOCPATH"); }

  static inline std::string folder_;
  static inline bool built_ = true;
};

TEST_F(LockScreenClockLocaleTest, NamesTheDayAndMonthInTheHostsLanguageElseInEnglish) {
  ScopedTimeZone zone("UTC0");
  const Date friday = Date::fromUnixTime(1797625860);
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "Freitag 18 Dezember"},
      {"fr_FR", "vendredi 18 décembre"},
      // A language alone: the region of its own name.
      {"fr", "vendredi 18 décembre"},
      // Else the first of the system's listed regions it has: ar_AE, ar_BH and ar_DZ come
      // before ar_EG there, and are not built.
      {"ar", "الجمعة 18 ديسمبر"},
      {"he", "שישי 18 דצמבר"},
      {"ja", "金曜日 18 12月"},
      {"nl", "Friday 18 December"},
      // None of the system's locales.
      {"nl_NL.UTF-8", "Friday 18 December"},
      {"C", "Friday 18 December"},
  };
  for (const auto& [name, date] : cases) {
    SCOPED_TRACE(name);
    const LockScreenClock clock = lockScreenClock(friday, DateNames(*Locale::fromName(name)));
    EXPECT_EQ(clock.time, "20:31");
    EXPECT_EQ(clock.date, date);
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(LockScreenClockTest, WithoutTheSystemsLocaleDataTheWidgetsLanguagesAreStillNamed) {
  ScopedTimeZone zone("UTC0");
  testsupport::TemporaryDeviceRoot empty;  // a folder with no locales in it
  ::setenv("LOCPATH", empty.path().c_str(), 1);
  const Date friday = Date::fromUnixTime(1797625860);
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "Freitag 18 Dezember", "Fr 18"},
      {"es", "viernes 18 diciembre", "vie 18"},
      {"ar", "الجمعة 18 ديسمبر", "ج 18"},
      {"he_IL", "שישי 18 דצמבר", "ו׳ 18"},
      {"ja", "金曜日 18 12月", "金 18"},
      {"nl", "Friday 18 December", "Fri 18"},
  };
  for (const auto& [name, date, shortDate] : cases) {
    SCOPED_TRACE(name);
    const LockScreenClock clock = lockScreenClock(friday, DateNames(*Locale::fromName(name)));
    EXPECT_EQ(clock.date, date);
    EXPECT_EQ(clock.shortDate, shortDate);
  }
  ::unsetenv("LOCPATH");
}

}  // namespace
}  // namespace platform
