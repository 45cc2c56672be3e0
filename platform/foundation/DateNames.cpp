#include "platform/foundation/DateNames.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {
namespace {

constexpr std::array<const char*, 7> kEnglishWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> kEnglishShortWeekdays{"Sun", "Mon", "Tue", "Wed",
                                                           "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kEnglishMonths{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The names in the languages the widgets are translated into, as the C
// library's locale data has them: a system without that data (a fresh one
// has only C.UTF-8) still names the lock screen's date in the host's language.
struct BuiltInNames {
  const char* language;
  std::array<const char*, 7> weekdays;
  std::array<const char*, 7> shortWeekdays;
  std::array<const char*, 12> months;
};
constexpr BuiltInNames kBuiltInNames[] = {
    {"de",
     {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
     {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"}},
    {"fr",
     {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
     {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."},
     {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
      "octobre", "novembre", "décembre"}},
    {"es",
     {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"},
     {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"},
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
      "octubre", "noviembre", "diciembre"}},
    {"ja",
     {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"},
     {"日", "月", "火", "水", "木", "金", "土"},
     {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"}},
    {"ar",
     {"الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت"},
     {"ح", "ن", "ث", "ر", "خ", "ج", "س"},
     {"يناير", "فبراير", "مارس", "أبريل", "مايو", "يونيو", "يوليو", "أغسطس", "سبتمبر", "أكتوبر",
      "نوفمبر", "ديسمبر"}},
    {"he",
     {"ראשון", "שני", "שלישי", "רביעי", "חמישי", "שישי", "שבת"},
     {"א׳", "ב׳", "ג׳", "ד׳", "ה׳", "ו׳", "ש׳"},
     {"ינואר", "פברואר", "מרץ", "אפריל", "מאי", "יוני", "יולי", "אוגוסט", "ספטמבר", "אוקטובר",
      "נובמבר", "דצמבר"}},
};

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

// The UTF-8 locales of a language the system can build, in the order it lists
// them: for a language whose own letters name no region ("ar", "he", "ja").
// Each listed name is read as a locale and named again, so only letters taken
// from the list reach the C library.
std::vector<std::string> listedNames(const Locale& language) {
  // The list is some 8 KiB; anything past this is not the system's list.
  constexpr std::size_t kMostBytes = std::size_t{64} * 1024;
  std::ifstream file("/usr/share/i18n/SUPPORTED", std::ios::binary);
  std::string text(kMostBytes, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  std::vector<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name;
    std::string codeset;
    if (!(fields >> name >> codeset) || codeset != "UTF-8") continue;
    const auto listed = Locale::fromName(name);
    if (listed && listed->languageCode() == language.languageCode() &&
        !listed->regionCode().empty()) {
      names.push_back(systemName(*listed));
    }
  }
  return names;
}

// The time category of the locale, or nothing when the system has none.
locale_t openNames(const Locale& locale) {
  // Only the time category: the names, and nothing else of the process changes.
  const locale_t names = ::newlocale(LC_TIME_MASK, systemName(locale).c_str(), locale_t{});
  if (names != locale_t{} || !locale.regionCode().empty()) return names;
  for (const std::string& name : listedNames(locale)) {
    if (const locale_t listed = ::newlocale(LC_TIME_MASK, name.c_str(), locale_t{});
        listed != locale_t{}) {
      return listed;
    }
  }
  return locale_t{};
}

}  // namespace

DateNames::DateNames(const Locale& locale) {
  std::copy(kEnglishWeekdays.begin(), kEnglishWeekdays.end(), weekdays_.begin());
  std::copy(kEnglishShortWeekdays.begin(), kEnglishShortWeekdays.end(), shortWeekdays_.begin());
  std::copy(kEnglishMonths.begin(), kEnglishMonths.end(), months_.begin());
  if (locale.languageCode() == "en") return;
  const locale_t names = openNames(locale);
  if (names == locale_t{}) {
    for (const BuiltInNames& builtIn : kBuiltInNames) {
      if (locale.languageCode() != builtIn.language) continue;
      std::copy(builtIn.weekdays.begin(), builtIn.weekdays.end(), weekdays_.begin());
      std::copy(builtIn.shortWeekdays.begin(), builtIn.shortWeekdays.end(), shortWeekdays_.begin());
      std::copy(builtIn.months.begin(), builtIn.months.end(), months_.begin());
    }
    return;
  }
  for (int day = 0; day < 7; ++day) {
    weekdays_[day] = ::nl_langinfo_l(DAY_1 + day, names);
    shortWeekdays_[day] = ::nl_langinfo_l(ABDAY_1 + day, names);
  }
  for (int month = 0; month < 12; ++month) months_[month] = ::nl_langinfo_l(MON_1 + month, names);
  ::freelocale(names);
}

}  // namespace platform
