#pragma once

#include <array>
#include <string>

#include "platform/foundation/Locale.h"

namespace platform {

// The names of the days and the months in a locale's language, from the
// system's locale data (its UTF-8 form); where the system has none for that
// locale, the names built in for the widgets' own languages (German, French,
// Spanish, Japanese, Arabic, Hebrew), else English.
class DateNames {
 public:
  explicit DateNames(const Locale& locale);

  // 0 is Sunday.
  const std::string& weekday(int day) const { return weekdays_.at(day); }
  // Its short form ("Sun").
  const std::string& shortWeekday(int day) const { return shortWeekdays_.at(day); }
  // 0 is January; the form that stands beside a day's number (a genitive, in some languages).
  const std::string& month(int month) const { return months_.at(month); }

 private:
  std::array<std::string, 7> weekdays_;
  std::array<std::string, 7> shortWeekdays_;
  std::array<std::string, 12> months_;
};

}  // namespace platform
