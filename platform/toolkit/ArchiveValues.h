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
Properties write(double value);
Properties write(int value);
Properties write(bool value);
Properties write(const std::string& value);
Properties write(Alignment value);
Properties write(HorizontalAlignment value);
Properties write(VerticalAlignment value);
Properties write(EdgeSet value);
Properties write(RoundedCornerStyle value);
Properties write(ContentMode value);
Properties write(ResizingMode value);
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
std::optional<double> read(const Properties& json, double*);
std::optional<int> read(const Properties& json, int*);
std::optional<bool> read(const Properties& json, bool*);
std::optional<std::string> read(const Properties& json, std::string*);
std::optional<Alignment> read(const Properties& json, Alignment*);
std::optional<HorizontalAlignment> read(const Properties& json, HorizontalAlignment*);
std::optional<VerticalAlignment> read(const Properties& json, VerticalAlignment*);
std::optional<EdgeSet> read(const Properties& json, EdgeSet*);
std::optional<RoundedCornerStyle> read(const Properties& json, RoundedCornerStyle*);
std::optional<ContentMode> read(const Properties& json, ContentMode*);
std::optional<ResizingMode> read(const Properties& json, ResizingMode*);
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

}  // namespace platform::archive
