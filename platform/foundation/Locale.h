#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// A user's language and region, as the platform's locale: read from a POSIX
// locale name ("de_DE.UTF-8", "he_IL", "ja") or a language tag ("pt-BR").
class Locale {
 public:
  enum class Direction { leftToRight, rightToLeft };

  // The locale a name names; nothing for a name that is not one. "C",
  // "POSIX" and the empty name are the untranslated default, English.
  static std::optional<Locale> fromName(std::string_view name);
  // The locale the POSIX variables give, in their order of precedence
  // (LC_ALL, LC_MESSAGES, LANG); English when none names one.
  static Locale fromEnvironment();

  // Lower-case ISO 639 language code, e.g. "de".
  const std::string& languageCode() const { return language_; }
  // Upper-case region code, e.g. "DE"; empty when none was given.
  const std::string& regionCode() const { return region_; }
  // "de_DE", or "de" without a region.
  std::string identifier() const;
  // Which way the language's script runs.
  Direction characterDirection() const;

  bool operator==(const Locale&) const = default;

 private:
  Locale(std::string language, std::string region)
      : language_(std::move(language)), region_(std::move(region)) {}
  std::string language_;
  std::string region_;
};

std::ostream& operator<<(std::ostream& out, const Locale& locale);

}  // namespace platform
