#include "platform/foundation/DateNames.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

constexpr std::array<const char*, 7> kEnglishWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kEnglishMonths{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The system's name for the locale in UTF-8: "de_DE.UTF-8"; a language alone
// takes the region of its own name ("fr": "fr_FR"), as most systems name them.
std::string systemName(const Locale& locale) {
  std::string region = locale.regionCode();
  if (region.empty()) {
    region = locale.languageCode();
    std::transform(region.begin(), region.end(), region.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  }
  return locale.languageCode() + "_" + region + ".UTF-8";
}

}  // namespace

DateNames::DateNames(const Locale& locale) {
  std::copy(kEnglishWeekdays.begin(), kEnglishWeekdays.end(), weekdays_.begin());
  std::copy(kEnglishMonths.begin(), kEnglishMonths.end(), months_.begin());
  if (locale.languageCode() == "en") return;
  // Only the time category: the names, and nothing else of the process changes.
  const locale_t names = ::newlocale(LC_TIME_MASK, systemName(locale).c_str(), locale_t{});
  if (names == locale_t{}) return;
  for (int day = 0; day < 7; ++day) weekdays_[day] = ::nl_langinfo_l(DAY_1 + day, names);
  for (int month = 0; month < 12; ++month) months_[month] = ::nl_langinfo_l(MON_1 + month, names);
  ::freelocale(names);
}

}  // namespace platform
