#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/toolkit/Styles.h"
#include "platform/toolkit/View.h"

namespace platform {

// The modifiers a view can carry: each a value with typed fields.
namespace modifier {

struct Font {
  platform::Font font = platform::Font::body();
  bool operator==(const Font&) const = default;
};
struct ForegroundStyle {
  ShapeStyle style = HierarchicalShapeStyle::primary;
  bool operator==(const ForegroundStyle&) const = default;
};
struct Italic {
  bool operator==(const Italic&) const = default;
};
struct LineLimit {
  int lines = 1;
  bool operator==(const LineLimit&) const = default;
};
struct Padding {
  EdgeSet edges = EdgeSet::all;
  double length = 0;
  bool operator==(const Padding&) const = default;
};
struct Frame {
  double width = 0;
  double height = 0;
  Alignment alignment = Alignment::center;
  bool operator==(const Frame&) const = default;
};
struct ClipShape {
  Shape shape = Shape::circle();
  bool operator==(const ClipShape&) const = default;
};
struct Shadow {
  Color color = Color::black();
  double radius = 0;
  double x = 0;
  double y = 0;
  bool operator==(const Shadow&) const = default;
};
// A view drawn over the modified one, aligned in its frame.
struct Overlay {
  Alignment alignment = Alignment::center;
  View content = View(primitive::Spacer{});
  bool operator==(const Overlay&) const = default;
};
// A fill in a shape behind the view.
struct Background {
  ShapeStyle style = HierarchicalShapeStyle::primary;
  Shape shape = Shape::circle();
  bool operator==(const Background&) const = default;
};
struct Tint {
  ShapeStyle style = HierarchicalShapeStyle::primary;
  bool operator==(const Tint&) const = default;
};
struct ButtonStyle {
  PlainButtonStyle style;
  bool operator==(const ButtonStyle&) const { return true; }
};
struct GaugeStyle {
  AccessoryCircularCapacityGaugeStyle style;
  bool operator==(const GaugeStyle&) const { return true; }
};
// Kept as written: the host opens it only when it is a link it knows.
struct WidgetURL {
  std::string url;
  bool operator==(const WidgetURL&) const = default;
};
// The widget's background view, filling the whole widget.
struct ContainerBackground {
  ContainerBackgroundPlacement placement = ContainerBackgroundPlacement::widget;
  Alignment alignment = Alignment::center;
  View content = View(primitive::Spacer{});
  bool operator==(const ContainerBackground&) const = default;
};
// All regions, all edges: the only form the widgets use.
struct IgnoresSafeArea {
  bool operator==(const IgnoresSafeArea&) const = default;
};
// On a shape: what fills it.
struct Fill {
  ShapeStyle style = HierarchicalShapeStyle::primary;
  bool operator==(const Fill&) const = default;
};
// On a bitmap image: it stretches (or tiles) to the frame it is given.
struct Resizable {
  EdgeInsets capInsets;
  ResizingMode resizingMode = ResizingMode::stretch;
  bool operator==(const Resizable&) const = default;
};
// On a bitmap image: keeps a ratio (none: the image's own) fitting or filling the frame.
struct AspectRatio {
  std::optional<double> ratio;
  ContentMode contentMode = ContentMode::fit;
  bool operator==(const AspectRatio&) const = default;
};

}  // namespace modifier

// One closed sum of every modifier: a visit that misses one does not compile.
using ModifierValue =
    std::variant<modifier::Font, modifier::ForegroundStyle, modifier::Italic, modifier::LineLimit,
                 modifier::Padding, modifier::Frame, modifier::ClipShape, modifier::Shadow,
                 modifier::Overlay, modifier::Background, modifier::Tint, modifier::ButtonStyle,
                 modifier::GaugeStyle, modifier::WidgetURL, modifier::ContainerBackground,
                 modifier::IgnoresSafeArea, modifier::Fill, modifier::Resizable,
                 modifier::AspectRatio>;

// A modifier as applied (a named type so that a view can declare it ahead).
struct Modifier : ModifierValue {
  using ModifierValue::ModifierValue;
  const ModifierValue& value() const { return *this; }
  // The modifier as `Kind`, or null when it is another.
  template <typename Kind>
  const Kind* as() const {
    return std::get_if<Kind>(&value());
  }
};

}  // namespace platform
