#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/toolkit/Styles.h"
#include "platform/toolkit/View.h"
#include "platform/widgets/WidgetFamily.h"
#include "widget-host/geometry/Rect.h"
#include "widget-host/geometry/Size.h"
#include "widget-host/text/TextMeasurer.h"

namespace platform {

// What is in force at a node, inherited from the modifiers around it.
struct LayoutEnvironment {
  Font font = Font::body();
  // The style in force; a hierarchical level is resolved by the renderer.
  ShapeStyle foreground = HierarchicalShapeStyle::primary;
  std::optional<ShapeStyle> tint;
  std::optional<int> lineLimit;
  bool italic = false;
  bool plainButtonStyle = false;
  bool circularCapacityGaugeStyle = false;
  // The intent type name of the innermost button around the node.
  std::optional<std::string> buttonIntent;
  // Where leading is: bars fill from it and gradients' unit points follow it.
  LayoutDirection layoutDirection = LayoutDirection::leftToRight;
  bool operator==(const LayoutEnvironment&) const = default;
};

// One laid-out line of a Text: the characters shown (with "…" when cut).
struct TextLine {
  std::string text;
  Rect frame;
  double baselineY = 0;  // absolute, within the widget
  bool operator==(const TextLine&) const = default;
};

// One layer of the laid-out tree. A view with modifiers becomes a chain of
// layers, outermost first; its innermost layer is `content`, the primitive.
// Painting walks the boxes in order and never lays anything out.
struct LayoutBox {
  enum class Layer {
    content,              // the view's primitive; children: its laid-out children
    padding,              // children[0]: the padded layer
    frame,                // children[0]: the framed layer, aligned inside
    background,           // paint `style` in `shape` over `frame`, then children[0]
    overlay,              // children[0]: the modified layer; children[1]: the overlay on top
    clip,                 // children clipped to `shape` in `frame`
    shadow,               // children painted casting `shadow`
    containerBackground,  // children[0]: the background (whole widget); children[1]: the layer
    ignoresSafeArea,      // children[0]: the layer, grown to the widget's edges it touches
  };

  Layer layer = Layer::content;
  // content: the primitive as laid out (a verbatim text holds only the part
  // any line can show); the other layers hold none of their view.
  Primitive content = primitive::Spacer{};
  Rect frame;
  LayoutEnvironment environment;
  std::vector<LayoutBox> children;

  // background, clip: the shape; background also its fill style.
  std::optional<Shape> shape;
  std::optional<ShapeStyle> style;
  std::optional<modifier::Shadow> shadow;
  // Shapes: the fill given by `fill`, else the foreground in force applies.
  std::optional<ShapeStyle> fill;
  // Text: the paragraph as shaped, drawn from the frame's origin, and its
  // lines after wrapping and truncation.
  std::optional<TextParagraph> paragraph;
  std::vector<TextLine> lines;
  // A system symbol: where its ink goes.
  std::optional<Rect> symbolInk;
  // A bitmap: how it meets its frame (the outermost aspectRatio's), else it is stretched.
  std::optional<ContentMode> contentMode;
  // ProgressView: the track; a live bar also the room of its current-value label.
  std::optional<Rect> track;
  std::optional<Rect> valueLabel;

  // The content layer's primitive as `Kind`, or null.
  template <typename Kind>
  const Kind* as() const {
    return layer == Layer::content ? std::get_if<Kind>(&content) : nullptr;
  }
};

// A laid-out widget: the boxes, and the frame they were laid out in.
struct LayoutTree {
  WidgetFamily family = WidgetFamily::systemMedium;
  Size widgetSize;
  // The widget's bounds minus the content margins (the whole widget for accessories).
  Rect contentFrame;
  // The first widgetURL found, outermost first, if any.
  std::optional<std::string> widgetURL;
  LayoutBox root;
};

// An indented text dump of the boxes (layer, kind, frame, lines), for tests.
std::string dumpLayoutTree(const LayoutTree& tree);
std::ostream& operator<<(std::ostream& out, LayoutBox::Layer layer);

}  // namespace platform
