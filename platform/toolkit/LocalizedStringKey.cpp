#include "platform/toolkit/LocalizedStringKey.h"

#include <stdexcept>

namespace platform {

LocalizedStringKey LocalizedStringKey::interpolated(const std::vector<std::string>& literals,
                                                    const std::vector<std::string>& arguments) {
  if (literals.size() != arguments.size() + 1) {
    throw std::invalid_argument("an interpolation needs one more literal than arguments");
  }
  std::vector<Segment> segments;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    segments.push_back({false, literals[i]});
    segments.push_back({true, arguments[i]});
  }
  segments.push_back({false, literals.back()});
  return LocalizedStringKey(std::move(segments));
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

Properties LocalizedStringKey::toJson() const {
  Properties segments = Properties::array();
  for (const auto& segment : segments_) {
    segments.push_back(Properties{{segment.isArgument ? "argument" : "literal", segment.text}});
  }
  return segments;
}

std::optional<LocalizedStringKey> LocalizedStringKey::fromJson(const Properties& json) {
  if (!json.is_array() || json.empty()) return std::nullopt;
  std::vector<Segment> segments;
  for (const auto& element : json) {
    if (!element.is_object() || element.size() != 1) return std::nullopt;
    const auto first = element.begin();
    const std::string name = first.key();
    const auto& value = first.value();
    if (!value.is_string() || (name != "literal" && name != "argument")) return std::nullopt;
    segments.push_back({name == "argument", value.get<std::string>()});
  }
  return LocalizedStringKey(std::move(segments));
}

std::ostream& operator<<(std::ostream& out, const LocalizedStringKey& key) {
  return out << "LocalizedStringKey(" << key.toJson().dump() << ")";
}

}  // namespace platform
