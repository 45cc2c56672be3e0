#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/toolkit/LocalizedStringKey.h"
#include "platform/toolkit/Primitives.h"
#include "platform/toolkit/Styles.h"

namespace platform {

class UIImage;
struct Modifier;

// An immutable view value: a primitive with its children and the modifiers
// applied to it, innermost first. Copies share the node.
class View {
 public:
  View(Primitive primitive, std::vector<View> children = {});  // NOLINT: a primitive is a view

  const Primitive& primitive() const;
  const std::vector<View>& children() const;
  const std::vector<Modifier>& modifiers() const;
  // The primitive as `Kind`, or null when it is another.
  template <typename Kind>
  const Kind* as() const {
    return std::get_if<Kind>(&primitive());
  }

  // This view with one more modifier outside the others.
  View modified(Modifier modifier) const;

  View font(const Font& font) const;
  View foregroundStyle(const ShapeStyle& style) const;
  View italic() const;
  View lineLimit(int lines) const;
  View padding(double length) const;
  View padding(EdgeSet edges, double length) const;
  View frame(double width, double height, Alignment alignment = Alignment::center) const;
  View clipShape(const Shape& shape) const;
  View shadow(const Color& color, double radius, double x, double y) const;
  View overlay(const View& content, Alignment alignment = Alignment::center) const;
  // A background of a fill in a shape, with the default fill style.
  View background(const ShapeStyle& fill, const Shape& shape) const;
  View tint(const ShapeStyle& style) const;
  View buttonStyle(PlainButtonStyle style) const;
  View gaugeStyle(AccessoryCircularCapacityGaugeStyle style) const;
  View widgetURL(const URL& url) const;
  View containerBackground(ContainerBackgroundPlacement placement, Alignment alignment,
                           const View& content) const;
  View ignoresSafeArea() const;
  // Shapes: filled with a style.
  View fill(const ShapeStyle& style) const;
  // Bitmap images: stretchable, and how they meet a frame (no ratio: free).
  View resizable(EdgeInsets capInsets = {}, ResizingMode mode = ResizingMode::stretch) const;
  View aspectRatio(std::optional<double> ratio, ContentMode contentMode) const;

  bool operator==(const View& other) const;

 private:
  struct Node;
  explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

std::ostream& operator<<(std::ostream& out, const View& view);

}  // namespace platform

#include "platform/toolkit/Modifiers.h"

namespace platform {

// ---- Containers ------------------------------------------------------------

struct ZStackOptions {
  Alignment alignment = Alignment::center;
};
struct HStackOptions {
  VerticalAlignment alignment = VerticalAlignment::center;
  std::optional<double> spacing = std::nullopt;  // none: the toolkit's default
};
struct VStackOptions {
  HorizontalAlignment alignment = HorizontalAlignment::center;
  std::optional<double> spacing = std::nullopt;  // none: the toolkit's default
};

View ZStack(ZStackOptions options, std::vector<View> children);
View HStack(HStackOptions options, std::vector<View> children);
View VStack(VStackOptions options, std::vector<View> children);
// Takes the free space along its stack's axis; no minimum length.
View Spacer();
// One child per identified element, in order; ids need not be unique.
View ForEach(std::vector<std::pair<std::string, View>> identifiedChildren);

// ---- Content ---------------------------------------------------------------

// A string shown verbatim.
View Text(std::string verbatim);
// A fixed text looked up by key (the literal is its default).
View Text(const LocalizedStringKey& key);
View Label(const LocalizedStringKey& title, std::string systemImage);

struct Image {
  // A system symbol by name, sized by the font and coloured by the foreground style.
  static View system(std::string systemName);
  // A decoded bitmap; the archive carries it as PNG.
  static View bitmap(const UIImage& image);
};

View Divider();
// Evenly spaced colours between two unit points.
View LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint);
View RoundedRectangle(double cornerRadius, RoundedCornerStyle style);
View Capsule(RoundedCornerStyle style);
View Circle();
// A colour used as a view fills the space it is given.
View ColorView(const Color& color);

// ---- Controls --------------------------------------------------------------

// A button that runs the intent named by its type name when tapped.
View Button(std::string intentTypeName, View label);
template <typename Intent>
requires requires { Intent::typeName; }
View Button(const Intent& /*intent*/, View label) {
  return Button(std::string(Intent::typeName), std::move(label));
}

// A static linear bar at value / total.
View ProgressView(double value, double total);
// A bar the host fills from empty at start to full at end on its own clock.
View ProgressView(Date start, Date end, bool countsDown);
// A gauge of a value within bounds; the label view is its only label.
View Gauge(double value, double minimum, double maximum, View label);

}  // namespace platform
