#include "platform/toolkit/Styles.h"

#include <array>
#include <utility>

namespace platform {
namespace {

template <typename Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, const char*>, N>;

template <typename Enum, std::size_t N>
std::string nameOf(const NameTable<Enum, N>& table, Enum value) {
  for (const auto& [entry, name] : table) {
    if (entry == value) return name;
  }
  return "unknown";
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const NameTable<Enum, N>& table, const std::string& text) {
  for (const auto& [entry, name] : table) {
    if (text == name) return entry;
  }
  return std::nullopt;
}

constexpr NameTable<Color::Name, 6> kColorNames{{{Color::Name::black, "black"},
                                                  {Color::Name::white, "white"},
                                                  {Color::Name::gray, "gray"},
                                                  {Color::Name::yellow, "yellow"},
                                                  {Color::Name::secondary, "secondary"},
                                                  {Color::Name::accent, "accent"}}};
constexpr NameTable<Alignment, 9> kAlignmentNames{{{Alignment::center, "center"},
                                                   {Alignment::leading, "leading"},
                                                   {Alignment::trailing, "trailing"},
                                                   {Alignment::top, "top"},
                                                   {Alignment::bottom, "bottom"},
                                                   {Alignment::topLeading, "topLeading"},
                                                   {Alignment::topTrailing, "topTrailing"},
                                                   {Alignment::bottomLeading, "bottomLeading"},
                                                   {Alignment::bottomTrailing, "bottomTrailing"}}};
constexpr NameTable<HorizontalAlignment, 3> kHorizontalNames{{{HorizontalAlignment::leading, "leading"},
                                                              {HorizontalAlignment::center, "center"},
                                                              {HorizontalAlignment::trailing, "trailing"}}};
constexpr NameTable<VerticalAlignment, 3> kVerticalNames{{{VerticalAlignment::top, "top"},
                                                          {VerticalAlignment::center, "center"},
                                                          {VerticalAlignment::bottom, "bottom"}}};
constexpr NameTable<EdgeSet, 7> kEdgeNames{{{EdgeSet::all, "all"},
                                            {EdgeSet::horizontal, "horizontal"},
                                            {EdgeSet::vertical, "vertical"},
                                            {EdgeSet::top, "top"},
                                            {EdgeSet::leading, "leading"},
                                            {EdgeSet::bottom, "bottom"},
                                            {EdgeSet::trailing, "trailing"}}};
constexpr NameTable<RoundedCornerStyle, 2> kCornerNames{{{RoundedCornerStyle::circular, "circular"},
                                                         {RoundedCornerStyle::continuous, "continuous"}}};
constexpr NameTable<ContentMode, 2> kContentModeNames{{{ContentMode::fit, "fit"},
                                                       {ContentMode::fill, "fill"}}};
constexpr NameTable<ResizingMode, 2> kResizingModeNames{{{ResizingMode::stretch, "stretch"},
                                                         {ResizingMode::tile, "tile"}}};
constexpr NameTable<Font::TextStyle, 11> kTextStyleNames{{{Font::TextStyle::largeTitle, "largeTitle"},
                                                          {Font::TextStyle::title, "title"},
                                                          {Font::TextStyle::title2, "title2"},
                                                          {Font::TextStyle::title3, "title3"},
                                                          {Font::TextStyle::headline, "headline"},
                                                          {Font::TextStyle::body, "body"},
                                                          {Font::TextStyle::callout, "callout"},
                                                          {Font::TextStyle::subheadline, "subheadline"},
                                                          {Font::TextStyle::footnote, "footnote"},
                                                          {Font::TextStyle::caption, "caption"},
                                                          {Font::TextStyle::caption2, "caption2"}}};
constexpr NameTable<Font::Weight, 4> kWeightNames{{{Font::Weight::regular, "regular"},
                                                   {Font::Weight::medium, "medium"},
                                                   {Font::Weight::semibold, "semibold"},
                                                   {Font::Weight::bold, "bold"}}};
constexpr NameTable<Shape::Kind, 3> kShapeNames{{{Shape::Kind::roundedRectangle, "RoundedRectangle"},
                                                 {Shape::Kind::capsule, "Capsule"},
                                                 {Shape::Kind::circle, "Circle"}}};
constexpr NameTable<HierarchicalShapeStyle, 2> kLevelNames{{{HierarchicalShapeStyle::primary, "primary"},
                                                            {HierarchicalShapeStyle::secondary, "secondary"}}};
constexpr NameTable<Material, 1> kMaterialNames{{{Material::ultraThin, "ultraThin"}}};

std::optional<std::string> stringAt(const Properties& json, const char* key) {
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> numberAt(const Properties& json, const char* key) {
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find(key);
  if (it == json.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

Properties Color::toJson() const {
  return Properties{{"name", nameOf(kColorNames, name_)}, {"opacity", opacity_}};
}

std::optional<Color> Color::fromJson(const Properties& json) {
  const auto name = stringAt(json, "name");
  const auto opacity = numberAt(json, "opacity");
  if (!name || !opacity) return std::nullopt;
  const auto value = valueOf(kColorNames, *name);
  if (!value) return std::nullopt;
  return Color(*value, *opacity);
}

Properties ShapeStyle::toJson() const {
  switch (kind_) {
    case Kind::color: {
      Properties json{{"kind", "color"}};
      json.update(color_.toJson());
      return json;
    }
    case Kind::hierarchical:
      return Properties{{"kind", "hierarchical"}, {"level", nameOf(kLevelNames, level_)}};
    case Kind::material:
      return Properties{{"kind", "material"}, {"material", nameOf(kMaterialNames, material_)}};
  }
  return Properties::object();
}

std::optional<ShapeStyle> ShapeStyle::fromJson(const Properties& json) {
  const auto kind = stringAt(json, "kind");
  if (!kind) return std::nullopt;
  if (*kind == "color") {
    if (auto color = Color::fromJson(json)) return ShapeStyle(*color);
  } else if (*kind == "hierarchical") {
    if (auto level = valueOf(kLevelNames, stringAt(json, "level").value_or(""))) return ShapeStyle(*level);
  } else if (*kind == "material") {
    if (auto material = valueOf(kMaterialNames, stringAt(json, "material").value_or(""))) {
      return ShapeStyle(*material);
    }
  }
  return std::nullopt;
}

Properties Font::toJson() const {
  Properties json = Properties::object();
  if (textStyle_) json["textStyle"] = nameOf(kTextStyleNames, *textStyle_);
  if (size_) json["size"] = *size_;
  if (weight_) json["weight"] = nameOf(kWeightNames, *weight_);
  return json;
}

std::optional<Font> Font::fromJson(const Properties& json) {
  std::optional<Font> font;
  if (const auto style = stringAt(json, "textStyle")) {
    if (const auto value = valueOf(kTextStyleNames, *style)) font = Font(*value);
  } else if (const auto size = numberAt(json, "size"); size && *size > 0 && *size <= 1000) {
    font = Font(*size);
  }
  if (!font) return std::nullopt;
  if (json.contains("weight")) {
    const auto weight = valueOf(kWeightNames, stringAt(json, "weight").value_or(""));
    if (!weight) return std::nullopt;
    font = font->weight(*weight);
  }
  return font;
}

Properties Shape::toJson() const {
  Properties json{{"kind", nameOf(kShapeNames, kind_)}};
  if (kind_ == Kind::roundedRectangle) json["cornerRadius"] = cornerRadius_;
  if (kind_ != Kind::circle) json["style"] = nameOf(kCornerNames, style_);
  return json;
}

std::optional<Shape> Shape::fromJson(const Properties& json) {
  const auto kind = valueOf(kShapeNames, stringAt(json, "kind").value_or(""));
  if (!kind) return std::nullopt;
  if (*kind == Kind::circle) return circle();
  const auto style = valueOf(kCornerNames, stringAt(json, "style").value_or(""));
  if (!style) return std::nullopt;
  if (*kind == Kind::capsule) return capsule(*style);
  const auto radius = numberAt(json, "cornerRadius");
  if (!radius || *radius < 0) return std::nullopt;
  return roundedRectangle(*radius, *style);
}

std::string toString(Alignment value) { return nameOf(kAlignmentNames, value); }
std::string toString(HorizontalAlignment value) { return nameOf(kHorizontalNames, value); }
std::string toString(VerticalAlignment value) { return nameOf(kVerticalNames, value); }
std::string toString(EdgeSet value) { return nameOf(kEdgeNames, value); }
std::string toString(RoundedCornerStyle value) { return nameOf(kCornerNames, value); }
std::string toString(ContentMode value) { return nameOf(kContentModeNames, value); }
std::string toString(ResizingMode value) { return nameOf(kResizingModeNames, value); }
std::string toString(Font::TextStyle value) { return nameOf(kTextStyleNames, value); }
std::string toString(Font::Weight value) { return nameOf(kWeightNames, value); }
std::optional<Alignment> alignmentFromString(const std::string& text) { return valueOf(kAlignmentNames, text); }
std::optional<HorizontalAlignment> horizontalAlignmentFromString(const std::string& text) {
  return valueOf(kHorizontalNames, text);
}
std::optional<VerticalAlignment> verticalAlignmentFromString(const std::string& text) {
  return valueOf(kVerticalNames, text);
}
std::optional<EdgeSet> edgeSetFromString(const std::string& text) { return valueOf(kEdgeNames, text); }
std::optional<ContentMode> contentModeFromString(const std::string& text) {
  return valueOf(kContentModeNames, text);
}
std::optional<ResizingMode> resizingModeFromString(const std::string& text) {
  return valueOf(kResizingModeNames, text);
}
std::optional<RoundedCornerStyle> roundedCornerStyleFromString(const std::string& text) {
  return valueOf(kCornerNames, text);
}
std::optional<Font::TextStyle> textStyleFromString(const std::string& text) {
  return valueOf(kTextStyleNames, text);
}
std::optional<Font::Weight> weightFromString(const std::string& text) { return valueOf(kWeightNames, text); }

std::ostream& operator<<(std::ostream& out, const Color& color) { return out << color.toJson().dump(); }
std::ostream& operator<<(std::ostream& out, const ShapeStyle& style) { return out << style.toJson().dump(); }
std::ostream& operator<<(std::ostream& out, const Font& font) { return out << font.toJson().dump(); }

}  // namespace platform
