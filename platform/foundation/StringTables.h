#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Locale.h"
#include "platform/foundation/MessageCatalog.h"

namespace platform {

// The setting that gives a process its language (a locale name, e.g. "de_DE");
// without it the POSIX variables do. The widget host sets it for the extension.
inline constexpr const char* kLocaleVariable = "MELODRIFT_LOCALE";

// A program's own string tables: the translations of its fixed texts into one
// language, from the default table ("Localizable") of its resources.
class StringTables {
 public:
  // No translations: every key shows itself.
  StringTables() = default;

  // The table for a locale in a resource directory that holds
  // <language>[_<REGION>]/LC_MESSAGES/Localizable.mo: the region's own first,
  // then the language's. Missing or unreadable catalogues give no translations.
  static StringTables load(const std::filesystem::path& resources, const Locale& locale);

  // The translation of a key, or nothing.
  std::optional<std::string> lookup(std::string_view key) const;

  // The tables of this thread: those a ScopedStringTables set, else the
  // process's own (the resources beside its executable, in the language of
  // kLocaleVariable or the POSIX variables), read on first use.
  static const StringTables& current();

 private:
  std::optional<MessageCatalog> catalog_;
};

// Puts string tables in force on this thread for its lifetime (tests, tools).
class ScopedStringTables {
 public:
  explicit ScopedStringTables(StringTables tables);
  ~ScopedStringTables();
  ScopedStringTables(const ScopedStringTables&) = delete;
  ScopedStringTables& operator=(const ScopedStringTables&) = delete;

 private:
  StringTables tables_;
  const StringTables* previous_;
};

}  // namespace platform
