/*
 * A thread's lookups go to the tables its innermost scope installed, or else to one process-wide
 * set loaded on first use from the folder beside the executable. Later changes to the environment
 * do not affect that set.
 */
#include "platform/foundation/StringTables.h"

#include <cstdlib>

namespace platform {
namespace {

thread_local const StringTables* scopedTables = nullptr;

std::filesystem::path executableDirectory() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable.parent_path();
}

Locale processLocale() {
  const char* name = std::getenv(kLocaleVariable);
  if (name != nullptr && *name != '\0') {
    if (auto locale = Locale::fromName(name)) return *locale;
  }
  return Locale::fromEnvironment();
}

}  // namespace

StringTables StringTables::load(const std::filesystem::path& resources, const Locale& locale) {
  StringTables tables;
  for (const std::string& folder : {locale.identifier(), locale.languageCode()}) {
    tables.catalog_ =
        MessageCatalog::fromFile(resources / folder / "LC_MESSAGES" / "Localizable.mo");
    // The first catalogue that loads wins whole: when de_DE is found, a key it lacks is not sought
    // in de.
    if (tables.catalog_) break;
  }
  return tables;
}

std::optional<std::string> StringTables::lookup(std::string_view key) const {
  return catalog_ ? catalog_->translation(key) : std::nullopt;
}

const StringTables& StringTables::current() {
  if (scopedTables != nullptr) return *scopedTables;
  static const StringTables process = load(executableDirectory() / "locale", processLocale());
  return process;
}

// The old pointer is saved before it is replaced, so nested scopes must end in reverse order, on
// the thread that made them.
ScopedStringTables::ScopedStringTables(StringTables tables)
    : tables_(std::move(tables)), previous_(scopedTables) {
  scopedTables = &tables_;
}

ScopedStringTables::~ScopedStringTables() { scopedTables = previous_; }

}  // namespace platform
