/*
 * Turns POSIX locale names and simple language tags into a normalised language and region, and
 * derives the identifier and writing direction from them. fromEnvironment picks a variable and
 * leaves the parsing to fromName, which checks both parts before fixing their case. Later
 * comparisons rely on that fixed case.
 */
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace platform {
namespace {

// Tests ASCII ranges, so the result does not depend on the C library's locale. Empty text passes,
// so callers must check the length themselves.
bool allLetters(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

std::string raised(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

}  // namespace

std::optional<Locale> Locale::fromName(std::string_view name) {
  if (name.empty()) return Locale("en", "");
  // language[_REGION][.codeset][@modifier]; a language tag uses '-' for '_'.
  name = name.substr(0, std::min(name.find('.'), name.find('@')));
  // Tested after the cut above, so "C.UTF-8" counts as "C".
  if (name == "C" || name == "POSIX") return Locale("en", "");
  const std::size_t separator = name.find_first_of("_-");
  const std::string_view language = name.substr(0, separator);
  const std::string_view region =
      separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
  if (language.size() < 2 || language.size() > 3 || !allLetters(language)) return std::nullopt;
  // An absent region is fine, but "de_" is refused because its separator has nothing after it.
  // "es-419" fails for its digits, and "zh-Hant-TW" because everything after the first separator,
  // "Hant-TW", is too long.
  if (region.size() > 3 || !allLetters(region) ||
      (separator != std::string_view::npos && region.empty())) {
    return std::nullopt;
  }
  return Locale(lowered(language), raised(region));
}

Locale Locale::fromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as unset, so the next one is tried.
    if (value == nullptr || *value == '\0') continue;
    // The first one set decides, as for the C library; a name that is no locale means the default.
    return fromName(value).value_or(Locale("en", ""));
  }
  return Locale("en", "");
}

std::string Locale::identifier() const {
  return region_.empty() ? language_ : language_ + "_" + region_;
}

Locale::Direction Locale::characterDirection() const {
  // Languages written in Arabic, Hebrew, Syriac or Thaana script.
  static constexpr std::array<std::string_view, 11> kRightToLeft{
      "ar", "arc", "ckb", "dv", "fa", "he", "ps", "sd", "ug", "ur", "yi"};
  // Matches lower-case codes only, which fromName guarantees; the region plays no part.
  return std::find(kRightToLeft.begin(), kRightToLeft.end(), language_) != kRightToLeft.end()
             ? Direction::rightToLeft
             : Direction::leftToRight;
}

std::ostream& operator<<(std::ostream& out, const Locale& locale) {
  return out << "Locale(" << locale.identifier() << ")";
}

}  // namespace platform
