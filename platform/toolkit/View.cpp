#include "platform/toolkit/View.h"

#include "platform/foundation/Base64.h"
#include "platform/imaging/UIImage.h"
#include "platform/toolkit/ViewArchive.h"

namespace platform {
namespace {

Properties edgeInsetsJson(const EdgeInsets& insets) {
  return Properties{{"top", insets.top},
                    {"leading", insets.leading},
                    {"bottom", insets.bottom},
                    {"trailing", insets.trailing}};
}

Modifier modifier(std::string name, Properties properties = Properties::object(),
                  std::vector<View> content = {}) {
  return Modifier{std::move(name), std::move(properties), std::move(content)};
}

}  // namespace

bool Modifier::operator==(const Modifier& other) const {
  return name == other.name && properties == other.properties && content == other.content;
}

View::View(std::string kind, Properties properties, std::vector<View> children)
    : node_(std::make_shared<const Node>(
          Node{std::move(kind), std::move(properties), std::move(children), {}})) {}

View View::modified(Modifier modifier) const {
  Node node = *node_;
  node.modifiers.push_back(std::move(modifier));
  return View(std::make_shared<const Node>(std::move(node)));
}

bool View::operator==(const View& other) const {
  if (node_ == other.node_) return true;
  return node_->kind == other.node_->kind && node_->properties == other.node_->properties &&
         node_->children == other.node_->children && node_->modifiers == other.node_->modifiers;
}

View View::font(const Font& font) const { return modified(modifier("font", {{"font", font.toJson()}})); }

View View::foregroundStyle(const ShapeStyle& style) const {
  return modified(modifier("foregroundStyle", {{"style", style.toJson()}}));
}

View View::italic() const { return modified(modifier("italic")); }

View View::lineLimit(int lines) const { return modified(modifier("lineLimit", {{"lines", lines}})); }

View View::padding(double length) const { return padding(EdgeSet::all, length); }

View View::padding(EdgeSet edges, double length) const {
  return modified(modifier("padding", {{"edges", toString(edges)}, {"length", length}}));
}

View View::frame(double width, double height, Alignment alignment) const {
  return modified(
      modifier("frame", {{"width", width}, {"height", height}, {"alignment", toString(alignment)}}));
}

View View::clipShape(const Shape& shape) const {
  return modified(modifier("clipShape", {{"shape", shape.toJson()}}));
}

View View::shadow(const Color& color, double radius, double x, double y) const {
  return modified(
      modifier("shadow", {{"color", color.toJson()}, {"radius", radius}, {"x", x}, {"y", y}}));
}

View View::overlay(const View& content, Alignment alignment) const {
  return modified(modifier("overlay", {{"alignment", toString(alignment)}}, {content}));
}

View View::background(const ShapeStyle& fill, const Shape& shape) const {
  return modified(modifier("background", {{"style", fill.toJson()}, {"shape", shape.toJson()}}));
}

View View::tint(const ShapeStyle& style) const {
  return modified(modifier("tint", {{"style", style.toJson()}}));
}

View View::buttonStyle(PlainButtonStyle /*style*/) const {
  return modified(modifier("buttonStyle", {{"style", "plain"}}));
}

View View::gaugeStyle(AccessoryCircularCapacityGaugeStyle /*style*/) const {
  return modified(modifier("gaugeStyle", {{"style", "accessoryCircularCapacity"}}));
}

View View::widgetURL(const URL& url) const {
  return modified(modifier("widgetURL", {{"url", url.absoluteString()}}));
}

View View::containerBackground(ContainerBackgroundPlacement /*placement*/, Alignment alignment,
                               const View& content) const {
  return modified(modifier("containerBackground",
                           {{"placement", "widget"}, {"alignment", toString(alignment)}}, {content}));
}

View View::ignoresSafeArea() const {
  return modified(modifier("ignoresSafeArea", {{"regions", "all"}, {"edges", "all"}}));
}

View View::fill(const ShapeStyle& style) const {
  return modified(modifier("fill", {{"style", style.toJson()}}));
}

View View::resizable(EdgeInsets capInsets, ResizingMode mode) const {
  return modified(modifier("resizable", {{"capInsets", edgeInsetsJson(capInsets)},
                                         {"resizingMode", mode == ResizingMode::stretch ? "stretch" : "tile"}}));
}

View View::aspectRatio(std::optional<double> ratio, ContentMode contentMode) const {
  Properties properties = Properties::object();
  if (ratio) properties["ratio"] = *ratio;
  properties["contentMode"] = toString(contentMode);
  return modified(modifier("aspectRatio", std::move(properties)));
}

std::ostream& operator<<(std::ostream& out, const View& view) {
  return out << encodeViewArchive(view).dump(2);
}

View ZStack(ZStackOptions options, std::vector<View> children) {
  return View("ZStack", {{"alignment", toString(options.alignment)}}, std::move(children));
}

View HStack(HStackOptions options, std::vector<View> children) {
  Properties properties{{"alignment", toString(options.alignment)}};
  if (options.spacing) properties["spacing"] = *options.spacing;
  return View("HStack", std::move(properties), std::move(children));
}

View VStack(VStackOptions options, std::vector<View> children) {
  Properties properties{{"alignment", toString(options.alignment)}};
  if (options.spacing) properties["spacing"] = *options.spacing;
  return View("VStack", std::move(properties), std::move(children));
}

View Spacer() { return View("Spacer", Properties::object()); }

View ForEach(std::vector<std::pair<std::string, View>> identifiedChildren) {
  Properties ids = Properties::array();
  std::vector<View> children;
  for (auto& [id, child] : identifiedChildren) {
    ids.push_back(id);
    children.push_back(std::move(child));
  }
  return View("ForEach", {{"ids", std::move(ids)}}, std::move(children));
}

View Text(std::string verbatim) { return View("Text", {{"verbatim", std::move(verbatim)}}); }

View Text(const LocalizedStringKey& key) { return View("Text", {{"localized", key.toJson()}}); }

View Label(const LocalizedStringKey& title, std::string systemImage) {
  return View("Label", {{"title", title.toJson()}, {"systemImage", std::move(systemImage)}});
}

View Image::system(std::string systemName) {
  return View("Image", {{"systemName", std::move(systemName)}});
}

View Image::bitmap(const UIImage& image) {
  return View("Image", {{"bitmap",
                         {{"width", image.width()},
                          {"height", image.height()},
                          {"png", base64Encode(image.encodePNG())}}}});
}

View Divider() { return View("Divider", Properties::object()); }

View LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint) {
  Properties colorList = Properties::array();
  for (const auto& color : colors) colorList.push_back(color.toJson());
  return View("LinearGradient", {{"colors", std::move(colorList)},
                                 {"startPoint", {{"x", startPoint.x}, {"y", startPoint.y}}},
                                 {"endPoint", {{"x", endPoint.x}, {"y", endPoint.y}}}});
}

View RoundedRectangle(double cornerRadius, RoundedCornerStyle style) {
  return View("RoundedRectangle", {{"cornerRadius", cornerRadius}, {"style", toString(style)}});
}

View Capsule(RoundedCornerStyle style) { return View("Capsule", {{"style", toString(style)}}); }

View Circle() { return View("Circle", Properties::object()); }

View ColorView(const Color& color) { return View("Color", {{"color", color.toJson()}}); }

View Button(std::string intentTypeName, View label) {
  return View("Button", {{"intent", std::move(intentTypeName)}}, {std::move(label)});
}

View ProgressView(double value, double total) {
  return View("ProgressView", {{"value", value}, {"total", total}});
}

View ProgressView(Date start, Date end, bool countsDown) {
  return View("ProgressView", {{"timerInterval",
                                {{"start", start.timeIntervalSinceReferenceDate()},
                                 {"end", end.timeIntervalSinceReferenceDate()}}},
                               {"countsDown", countsDown}});
}

View Gauge(double value, double minimum, double maximum, View label) {
  return View("Gauge", {{"value", value}, {"minimum", minimum}, {"maximum", maximum}},
              {std::move(label)});
}

}  // namespace platform
