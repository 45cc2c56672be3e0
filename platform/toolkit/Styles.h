#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
namespace archive {
// The archive coder reads and writes the styles' fields in place.
template <typename T>
struct Archived;
}  // namespace archive

// Property bags of the archive form keep their keys in the order written.
using Properties = nlohmann::ordered_json;

// The platform's named colours; `opacity` multiplies the colour's alpha.
class Color {
 public:
  enum class Name { black, white, gray, yellow, secondary, accent };

  static Color black() { return Color(Name::black); }
  static Color white() { return Color(Name::white); }
  static Color gray() { return Color(Name::gray); }
  static Color yellow() { return Color(Name::yellow); }
  // The fixed secondary colour (not the hierarchical secondary style).
  static Color secondary() { return Color(Name::secondary); }
  static Color accentColor() { return Color(Name::accent); }

  Color opacity(double factor) const { return Color(name_, opacity_ * factor); }
  Name name() const { return name_; }
  double opacityValue() const { return opacity_; }

  bool operator==(const Color&) const = default;

 private:
  template <typename>
  friend struct archive::Archived;
  explicit Color(Name name, double opacity = 1.0) : name_(name), opacity_(opacity) {}
  Name name_;
  double opacity_;
};

// The materials a background can be made of.
enum class Material { ultraThin };

// The levels of the foreground style in force around an element.
enum class HierarchicalShapeStyle { primary, secondary };

// What fills or colours a view: a colour, a hierarchical level or a material.
class ShapeStyle {
 public:
  enum class Kind { color, hierarchical, material };

  ShapeStyle(Color color)
      : kind_(Kind::color), color_(color) {}  // NOLINT: implicit like the platform
  ShapeStyle(HierarchicalShapeStyle level) : kind_(Kind::hierarchical), level_(level) {}  // NOLINT
  ShapeStyle(Material material) : kind_(Kind::material), material_(material) {}           // NOLINT

  Kind kind() const { return kind_; }
  const Color& color() const { return color_; }
  HierarchicalShapeStyle level() const { return level_; }
  Material material() const { return material_; }

  bool operator==(const ShapeStyle&) const = default;

 private:
  template <typename>
  friend struct archive::Archived;
  Kind kind_;
  Color color_ = Color::black();
  HierarchicalShapeStyle level_ = HierarchicalShapeStyle::primary;
  Material material_ = Material::ultraThin;
};

// A dynamic text style, optionally with a weight, or the system font of a size.
class Font {
 public:
  enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
  };
  enum class Weight { regular, medium, semibold, bold };

  static Font largeTitle() { return Font(TextStyle::largeTitle); }
  static Font title() { return Font(TextStyle::title); }
  static Font title2() { return Font(TextStyle::title2); }
  static Font title3() { return Font(TextStyle::title3); }
  static Font headline() { return Font(TextStyle::headline); }
  static Font body() { return Font(TextStyle::body); }
  static Font callout() { return Font(TextStyle::callout); }
  static Font subheadline() { return Font(TextStyle::subheadline); }
  static Font footnote() { return Font(TextStyle::footnote); }
  static Font caption() { return Font(TextStyle::caption); }
  static Font caption2() { return Font(TextStyle::caption2); }
  // The system font at a point size, default weight and design.
  static Font system(double sizePoints) { return Font(sizePoints); }

  Font weight(Weight weight) const {
    Font copy = *this;
    copy.weight_ = weight;
    return copy;
  }

  const std::optional<TextStyle>& textStyle() const { return textStyle_; }
  const std::optional<double>& sizePoints() const { return size_; }
  const std::optional<Weight>& weightValue() const { return weight_; }

  bool operator==(const Font&) const = default;

 private:
  template <typename>
  friend struct archive::Archived;
  explicit Font(TextStyle style) : textStyle_(style) {}
  explicit Font(double size) : size_(size) {}
  std::optional<TextStyle> textStyle_;
  std::optional<double> size_;
  std::optional<Weight> weight_;
};

// Where a child sits inside the space it is given.
enum class Alignment {
  center,
  leading,
  trailing,
  top,
  bottom,
  topLeading,
  topTrailing,
  bottomLeading,
  bottomTrailing
};
// A stack's cross-axis alignment.
enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

// A point in a view's unit square: (0, 0) top leading, (1, 1) bottom trailing.
struct UnitPoint {
  double x;
  double y;
  static constexpr UnitPoint top() { return {0.5, 0}; }
  static constexpr UnitPoint bottom() { return {0.5, 1}; }
  static constexpr UnitPoint leading() { return {0, 0.5}; }
  static constexpr UnitPoint trailing() { return {1, 0.5}; }
  static constexpr UnitPoint topLeading() { return {0, 0}; }
  static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
  static constexpr UnitPoint center() { return {0.5, 0.5}; }
  bool operator==(const UnitPoint&) const = default;
};

// Edges a padding applies to.
enum class EdgeSet { all, horizontal, vertical, top, leading, bottom, trailing };

enum class RoundedCornerStyle { circular, continuous };

// A shape used to clip or to hold a background.
class Shape {
 public:
  enum class Kind { roundedRectangle, capsule, circle };
  static Shape roundedRectangle(double cornerRadius, RoundedCornerStyle style) {
    return Shape(Kind::roundedRectangle, cornerRadius, style);
  }
  static Shape capsule(RoundedCornerStyle style) { return Shape(Kind::capsule, 0, style); }
  static Shape circle() { return Shape(Kind::circle, 0, RoundedCornerStyle::circular); }

  Kind kind() const { return kind_; }
  double cornerRadius() const { return cornerRadius_; }
  RoundedCornerStyle style() const { return style_; }

  bool operator==(const Shape&) const = default;

 private:
  template <typename>
  friend struct archive::Archived;
  Shape(Kind kind, double radius, RoundedCornerStyle style)
      : kind_(kind), cornerRadius_(radius), style_(style) {}
  Kind kind_;
  double cornerRadius_;
  RoundedCornerStyle style_;
};

enum class ContentMode { fit, fill };
enum class ResizingMode { tile, stretch };
struct EdgeInsets {
  double top = 0, leading = 0, bottom = 0, trailing = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// Button and gauge styles, and where a container background goes.
struct PlainButtonStyle {};
struct AccessoryCircularCapacityGaugeStyle {};
enum class ContainerBackgroundPlacement { widget };

// Archive names of the enumerations ("center", "leading", "continuous", ...); the
// pointer only says which enumeration is read.
std::string toString(Alignment value);
std::string toString(HorizontalAlignment value);
std::string toString(VerticalAlignment value);
std::string toString(EdgeSet value);
std::string toString(RoundedCornerStyle value);
std::string toString(ContentMode value);
std::string toString(ResizingMode value);
std::string toString(Font::TextStyle value);
std::string toString(Font::Weight value);
std::string toString(Color::Name value);
std::string toString(ShapeStyle::Kind value);
std::string toString(HierarchicalShapeStyle value);
std::string toString(Material value);
std::string toString(Shape::Kind value);
std::optional<Alignment> fromString(const std::string& text, Alignment*);
std::optional<HorizontalAlignment> fromString(const std::string& text, HorizontalAlignment*);
std::optional<VerticalAlignment> fromString(const std::string& text, VerticalAlignment*);
std::optional<EdgeSet> fromString(const std::string& text, EdgeSet*);
std::optional<RoundedCornerStyle> fromString(const std::string& text, RoundedCornerStyle*);
std::optional<ContentMode> fromString(const std::string& text, ContentMode*);
std::optional<ResizingMode> fromString(const std::string& text, ResizingMode*);
std::optional<Font::TextStyle> fromString(const std::string& text, Font::TextStyle*);
std::optional<Font::Weight> fromString(const std::string& text, Font::Weight*);
std::optional<Color::Name> fromString(const std::string& text, Color::Name*);
std::optional<ShapeStyle::Kind> fromString(const std::string& text, ShapeStyle::Kind*);
std::optional<HierarchicalShapeStyle> fromString(const std::string& text, HierarchicalShapeStyle*);
std::optional<Material> fromString(const std::string& text, Material*);
std::optional<Shape::Kind> fromString(const std::string& text, Shape::Kind*);

std::ostream& operator<<(std::ostream& out, const Color& color);
std::ostream& operator<<(std::ostream& out, const ShapeStyle& style);
std::ostream& operator<<(std::ostream& out, const Font& font);

}  // namespace platform
