#pragma once

// How each value a property holds is written to and read from the archive.
// Reading is strict: a value of the wrong shape reads as nothing.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/toolkit/View.h"

namespace platform::archive {

// Each value as the archive writes it.
template <typename Enum>
requires std::is_enum_v<Enum> Properties write(Enum value) { return toString(value); }
Properties write(double value);
Properties write(int value);
Properties write(bool value);
Properties write(const std::string& value);
Properties write(const Color& value);
Properties write(const ShapeStyle& value);
Properties write(const Font& value);
Properties write(const Shape& value);
Properties write(const LocalizedStringKey& value);
Properties write(UnitPoint value);
Properties write(const EdgeInsets& value);
Properties write(const DateInterval& value);
Properties write(const std::shared_ptr<const DecodedBitmap>& value);
// Each value read back, or nothing when the JSON is not one; the null pointer
// only says which type is wanted.
template <typename Enum>
requires std::is_enum_v<Enum> std::optional<Enum> read(const Properties& json, Enum*) {
  if (!json.is_string()) return std::nullopt;
  return fromString(json.get_ref<const std::string&>(), static_cast<Enum*>(nullptr));
}
std::optional<double> read(const Properties& json, double*);
std::optional<int> read(const Properties& json, int*);
std::optional<bool> read(const Properties& json, bool*);
std::optional<std::string> read(const Properties& json, std::string*);
std::optional<Color> read(const Properties& json, Color*);
std::optional<ShapeStyle> read(const Properties& json, ShapeStyle*);
std::optional<Font> read(const Properties& json, Font*);
std::optional<Shape> read(const Properties& json, Shape*);
std::optional<LocalizedStringKey> read(const Properties& json, LocalizedStringKey*);
std::optional<UnitPoint> read(const Properties& json, UnitPoint*);
std::optional<EdgeInsets> read(const Properties& json, EdgeInsets*);
std::optional<DateInterval> read(const Properties& json, DateInterval*);
std::optional<std::vector<Color>> read(const Properties& json, std::vector<Color>*);
std::optional<std::vector<std::string>> read(const Properties& json, std::vector<std::string>*);

template <typename T>
Properties write(const std::vector<T>& values) {
  Properties list = Properties::array();
  for (const auto& value : values) list.push_back(write(value));
  return list;
}

// A bitmap of {"width", "height", "png" or "jpeg"} whose image decodes to its stated size,
// at most `maxSide` pixels a side; nothing, with the reason, otherwise.
std::shared_ptr<const DecodedBitmap> readBitmap(const Properties& json, std::size_t maxSide,
                                                std::string& reason);

// A property of an optional type may be left out.
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Value = T;
};

// Writes the fields a value lists (see ArchiveSchema.h) into one object; an
// optional field left empty is left out.
class ObjectWriter {
 public:
  template <typename T, typename Check = std::nullptr_t>
  void field(const char* name, const T& value, Check = nullptr) {
    if constexpr (IsOptional<T>::value) {
      if (value) json_[name] = write(*value);
    } else {
      json_[name] = write(value);
    }
  }
  // A rule over the fields together binds only the reader.
  void holds(bool) {}

 protected:
  Properties json_ = Properties::object();
};

}  // namespace platform::archive
