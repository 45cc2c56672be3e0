/*
 * Converts the style enumerations to their archive names and back, and prints colours, shape
 * styles and fonts as JSON. Every enumeration with a toString here has one constexpr table, and
 * both directions search that same table, so a listed value reads back as itself. The toString and
 * fromString overloads only choose the table; nameOf and valueOf do the search. A new enumerator
 * needs a row and a higher row count in its table. The tables are constant, so the conversions
 * share no changing state and can be called in any order.
 */
#include "platform/toolkit/Styles.h"

#include "platform/toolkit/ArchiveValues.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// N must equal the number of rows written. Extra rows do not compile, but missing ones are filled
// with a null name pointer, which valueOf would then compare with the text.
template <typename Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, const char*>, N>;

// Walks the rows in order and compares values, so a row's position need not match the enumerator's
// number. `Color::Name::gray` misses black and white, then returns "gray" from the third row.
template <typename Enum, std::size_t N>
std::string nameOf(const NameTable<Enum, N>& table, Enum value) {
  for (const auto& [entry, name] : table) {
    if (entry == value) return name;
  }
  // Reached only by a value without a row. No table lists "unknown", so such a value is written
  // without an error but reads back as nullopt.
  return "unknown";
}

// The reverse search, over names. An unlisted or empty text gives nullopt rather than a default,
// which leaves the caller to decide what a bad name means.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const NameTable<Enum, N>& table, const std::string& text) {
  for (const auto& [entry, name] : table) {
    // Compares the whole string and its case: "title2" does not stop at "title", and "Center"
    // matches no alignment.
    if (text == name) return entry;
  }
  return std::nullopt;
}

// The accent row says "accent", although the factory for that colour is called accentColor().
// Opacity is not part of the name; Color holds it separately.
constexpr NameTable<Color::Name, 6> kColorNames{{{Color::Name::black, "black"},
                                                 {Color::Name::white, "white"},
                                                 {Color::Name::gray, "gray"},
                                                 {Color::Name::yellow, "yellow"},
                                                 {Color::Name::secondary, "secondary"},
                                                 {Color::Name::accent, "accent"}}};
// Names must be unique within a table, since valueOf returns the first match, but they may recur
// across tables: "center" is also a horizontal and a vertical alignment.
constexpr NameTable<Alignment, 9> kAlignmentNames{{{Alignment::center, "center"},
                                                   {Alignment::leading, "leading"},
                                                   {Alignment::trailing, "trailing"},
                                                   {Alignment::top, "top"},
                                                   {Alignment::bottom, "bottom"},
                                                   {Alignment::topLeading, "topLeading"},
                                                   {Alignment::topTrailing, "topTrailing"},
                                                   {Alignment::bottomLeading, "bottomLeading"},
                                                   {Alignment::bottomTrailing, "bottomTrailing"}}};
constexpr NameTable<HorizontalAlignment, 3> kHorizontalNames{
    {{HorizontalAlignment::leading, "leading"},
     {HorizontalAlignment::center, "center"},
     {HorizontalAlignment::trailing, "trailing"}}};
constexpr NameTable<VerticalAlignment, 3> kVerticalNames{{{VerticalAlignment::top, "top"},
                                                          {VerticalAlignment::center, "center"},
                                                          {VerticalAlignment::bottom, "bottom"}}};
// "horizontal", "vertical" and "all" are single values with their own names, not combinations, so
// a set such as top plus leading has no name here.
constexpr NameTable<EdgeSet, 7> kEdgeNames{{{EdgeSet::all, "all"},
                                            {EdgeSet::horizontal, "horizontal"},
                                            {EdgeSet::vertical, "vertical"},
                                            {EdgeSet::top, "top"},
                                            {EdgeSet::leading, "leading"},
                                            {EdgeSet::bottom, "bottom"},
                                            {EdgeSet::trailing, "trailing"}}};
constexpr NameTable<RoundedCornerStyle, 2> kCornerNames{
    {{RoundedCornerStyle::circular, "circular"}, {RoundedCornerStyle::continuous, "continuous"}}};
constexpr NameTable<ContentMode, 2> kContentModeNames{
    {{ContentMode::fit, "fit"}, {ContentMode::fill, "fill"}}};
// The rows stand in another order than the enumerators (tile, stretch), which is harmless because
// both searches compare contents and never index.
constexpr NameTable<ResizingMode, 2> kResizingModeNames{
    {{ResizingMode::stretch, "stretch"}, {ResizingMode::tile, "tile"}}};
constexpr NameTable<Font::TextStyle, 11> kTextStyleNames{
    {{Font::TextStyle::largeTitle, "largeTitle"},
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
// "regular" names a weight that was set explicitly. A font without a weight holds an empty
// optional instead, so `Font::body()` and `Font::body().weight(Font::Weight::regular)` are not
// equal.
constexpr NameTable<Font::Weight, 4> kWeightNames{{{Font::Weight::regular, "regular"},
                                                   {Font::Weight::medium, "medium"},
                                                   {Font::Weight::semibold, "semibold"},
                                                   {Font::Weight::bold, "bold"}}};
// Unlike the other tables, these names start with a capital: "Circle" is found and "circle" gives
// nullopt.
constexpr NameTable<Shape::Kind, 3> kShapeNames{
    {{Shape::Kind::roundedRectangle, "RoundedRectangle"},
     {Shape::Kind::capsule, "Capsule"},
     {Shape::Kind::circle, "Circle"}}};
// The kind tells which of a ShapeStyle's colour, level and material was given; its constructors
// leave the other two at their defaults.
constexpr NameTable<ShapeStyle::Kind, 3> kStyleKindNames{
    {{ShapeStyle::Kind::color, "color"},
     {ShapeStyle::Kind::hierarchical, "hierarchical"},
     {ShapeStyle::Kind::material, "material"}}};
// "secondary" is a colour name as well. The enumeration asked for decides which is meant, so the
// text alone is not enough to tell them apart.
constexpr NameTable<HierarchicalShapeStyle, 2> kLevelNames{
    {{HierarchicalShapeStyle::primary, "primary"},
     {HierarchicalShapeStyle::secondary, "secondary"}}};
constexpr NameTable<Material, 1> kMaterialNames{{{Material::ultraThin, "ultraThin"}}};

}  // namespace

// Each overload pairs an enumeration with its table. The template ties the two types together, so
// passing another enumeration's table does not compile.
std::string toString(Alignment value) { return nameOf(kAlignmentNames, value); }
std::string toString(HorizontalAlignment value) { return nameOf(kHorizontalNames, value); }
std::string toString(VerticalAlignment value) { return nameOf(kVerticalNames, value); }
std::string toString(EdgeSet value) { return nameOf(kEdgeNames, value); }
std::string toString(RoundedCornerStyle value) { return nameOf(kCornerNames, value); }
std::string toString(ContentMode value) { return nameOf(kContentModeNames, value); }
std::string toString(ResizingMode value) { return nameOf(kResizingModeNames, value); }
std::string toString(Font::TextStyle value) { return nameOf(kTextStyleNames, value); }
std::string toString(Font::Weight value) { return nameOf(kWeightNames, value); }
std::string toString(Color::Name value) { return nameOf(kColorNames, value); }
std::string toString(ShapeStyle::Kind value) { return nameOf(kStyleKindNames, value); }
std::string toString(HierarchicalShapeStyle value) { return nameOf(kLevelNames, value); }
std::string toString(Material value) { return nameOf(kMaterialNames, value); }
std::string toString(Shape::Kind value) { return nameOf(kShapeNames, value); }
// Functions cannot be overloaded on their return type, so the unnamed pointer selects the
// enumeration. It is never read, and a null pointer cast to the right type is enough.
std::optional<Alignment> fromString(const std::string& text, Alignment*) {
  return valueOf(kAlignmentNames, text);
}
std::optional<HorizontalAlignment> fromString(const std::string& text, HorizontalAlignment*) {
  return valueOf(kHorizontalNames, text);
}
std::optional<VerticalAlignment> fromString(const std::string& text, VerticalAlignment*) {
  return valueOf(kVerticalNames, text);
}
std::optional<EdgeSet> fromString(const std::string& text, EdgeSet*) {
  return valueOf(kEdgeNames, text);
}
std::optional<RoundedCornerStyle> fromString(const std::string& text, RoundedCornerStyle*) {
  return valueOf(kCornerNames, text);
}
std::optional<ContentMode> fromString(const std::string& text, ContentMode*) {
  return valueOf(kContentModeNames, text);
}
std::optional<ResizingMode> fromString(const std::string& text, ResizingMode*) {
  return valueOf(kResizingModeNames, text);
}
std::optional<Font::TextStyle> fromString(const std::string& text, Font::TextStyle*) {
  return valueOf(kTextStyleNames, text);
}
std::optional<Font::Weight> fromString(const std::string& text, Font::Weight*) {
  return valueOf(kWeightNames, text);
}
// Yields only the name; a caller that needs a Color must supply the opacity itself.
std::optional<Color::Name> fromString(const std::string& text, Color::Name*) {
  return valueOf(kColorNames, text);
}
std::optional<ShapeStyle::Kind> fromString(const std::string& text, ShapeStyle::Kind*) {
  return valueOf(kStyleKindNames, text);
}
std::optional<HierarchicalShapeStyle> fromString(const std::string& text, HierarchicalShapeStyle*) {
  return valueOf(kLevelNames, text);
}
std::optional<Material> fromString(const std::string& text, Material*) {
  return valueOf(kMaterialNames, text);
}
// Finds only the kind of shape. The corner radius and corner style are separate values that the
// caller has to read too.
std::optional<Shape::Kind> fromString(const std::string& text, Shape::Kind*) {
  return valueOf(kShapeNames, text);
}

// Prints the archive form, so the output shows what would be written for the value. dump() without
// an indent keeps it on one line.
std::ostream& operator<<(std::ostream& out, const Color& color) {
  return out << archive::write(color).dump();
}
std::ostream& operator<<(std::ostream& out, const ShapeStyle& style) {
  return out << archive::write(style).dump();
}
std::ostream& operator<<(std::ostream& out, const Font& font) {
  return out << archive::write(font).dump();
}

}  // namespace platform
