#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/toolkit/Styles.h"

namespace platform {

// A fixed, translatable text: literal pieces with strings interpolated between
// them. The key is the literals joined by "%@"; it is looked up in the current
// string tables when the key is made, and without a translation the pieces
// are shown as they are. Interpolated strings are data: they are inserted as
// they stand and never read as a format.
class LocalizedStringKey {
 public:
  struct Segment {
    bool isArgument;
    std::string text;
    bool operator==(const Segment&) const = default;
  };

  // A plain key whose default is the literal itself.
  explicit LocalizedStringKey(std::string literal);
  // Literal pieces around interpolated strings: literals.size() == arguments.size() + 1.
  static LocalizedStringKey interpolated(const std::vector<std::string>& literals,
                                         const std::vector<std::string>& arguments);

  const std::vector<Segment>& segments() const { return segments_; }
  // The lookup key ("%@ • %@" for an interpolation).
  std::string key() const;
  // The text shown when no translation exists.
  std::string defaultValue() const;
  // The key's translation as found when it was made: "%@" where an argument goes.
  const std::optional<std::string>& translation() const { return translation_; }
  // The text to show: the translation with the arguments in order, else the default value.
  std::string resolved() const;

  bool operator==(const LocalizedStringKey&) const = default;

 private:
  template <typename>
  friend struct archive::Archived;
  LocalizedStringKey(std::vector<Segment> segments, std::optional<std::string> translation)
      : segments_(std::move(segments)), translation_(std::move(translation)) {}
  std::vector<Segment> segments_;
  std::optional<std::string> translation_;
};

std::ostream& operator<<(std::ostream& out, const LocalizedStringKey& key);

}  // namespace platform
