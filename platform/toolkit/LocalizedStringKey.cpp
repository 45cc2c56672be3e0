/*
 * Builds localised texts and turns them into the string to show. Both ways of making one store the
 * segments and look up the translation at once, so `resolved` works from stored data and later
 * changes to the string tables do not reach an existing key.
 */
#include "platform/toolkit/LocalizedStringKey.h"

#include <stdexcept>

#include "platform/foundation/StringTables.h"
#include "platform/toolkit/ArchiveValues.h"

namespace platform {

// `literal` is copied, not moved, into segments_, because the lookup that initialises translation_
// afterwards still needs it.
LocalizedStringKey::LocalizedStringKey(std::string literal)
    : segments_{{false, literal}}, translation_(StringTables::current().lookup(literal)) {}

LocalizedStringKey LocalizedStringKey::interpolated(const std::vector<std::string>& literals,
                                                    const std::vector<std::string>& arguments) {
  // Guards the indexing below and ensures that literals.back() exists.
  if (literals.size() != arguments.size() + 1) {
    throw std::invalid_argument("an interpolation needs one more literal than arguments");
  }
  std::vector<Segment> segments;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    segments.push_back({false, literals[i]});
    segments.push_back({true, arguments[i]});
  }
  segments.push_back({false, literals.back()});
  LocalizedStringKey key(std::move(segments), std::nullopt);
  // Looked up last, since key() is built from the segments. Literals "Track ", " of " and "" with
  // two arguments give "Track %@ of %@".
  key.translation_ = StringTables::current().lookup(key.key());
  return key;
}

std::string LocalizedStringKey::key() const {
  std::string key;
  for (const auto& segment : segments_) key += segment.isArgument ? "%@" : segment.text;
  return key;
}

std::string LocalizedStringKey::defaultValue() const {
  std::string text;
  for (const auto& segment : segments_) text += segment.text;
  return text;
}

std::string LocalizedStringKey::resolved() const {
  if (!translation_) return defaultValue();
  // Each "%@" takes the next argument; the arguments themselves are never scanned.
  std::string text;
  auto argument = segments_.begin();
  auto nextArgument = [&]() -> const std::string* {
    while (argument != segments_.end() && !argument->isArgument) ++argument;
    // Steps past the argument it returns, so the next call finds the following one.
    return argument == segments_.end() ? nullptr : &(argument++)->text;
  };
  std::size_t position = 0;
  for (;;) {
    const std::size_t mark = translation_->find("%@", position);
    text.append(*translation_, position,
                mark == std::string::npos ? std::string::npos : mark - position);
    if (mark == std::string::npos) return text;
    const std::string* value = nextArgument();
    // A translation with more marks than arguments gets empty strings; surplus arguments are
    // dropped.
    text += value != nullptr ? *value : std::string();
    position = mark + 2;
  }
}

std::ostream& operator<<(std::ostream& out, const LocalizedStringKey& key) {
  return out << "LocalizedStringKey(" << archive::write(key).dump() << ")";
}

}  // namespace platform
