#include "platform/host/LayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "platform/host/FontTable.h"

namespace platform {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Frames this close count as touching: layout sums lengths in doubles.
constexpr double kEdgeTolerance = 1e-6;

enum class Axis { horizontal, vertical };

// What a node is laid out with besides the inherited environment.
struct Context {
  LayoutEnvironment environment;
  // The stack the node is a direct child of (through its modifiers).
  std::optional<Axis> stackAxis;
  // Shape and image modifiers, for the primitive they sit on.
  std::optional<ShapeStyle> fill;
  bool resizable = false;
  std::optional<Properties> aspectRatio;
  bool operator==(const Context&) const = default;
};

double mainLength(Size size, Axis axis) {
  return axis == Axis::horizontal ? size.width : size.height;
}
double crossLength(Size size, Axis axis) {
  return axis == Axis::horizontal ? size.height : size.width;
}

std::optional<double> mainProposal(ProposedSize proposal, Axis axis) {
  return axis == Axis::horizontal ? proposal.width : proposal.height;
}
std::optional<double> crossProposal(ProposedSize proposal, Axis axis) {
  return axis == Axis::horizontal ? proposal.height : proposal.width;
}
ProposedSize makeProposal(std::optional<double> main, std::optional<double> cross, Axis axis) {
  return axis == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}

// The fraction of free space before a child: 0 leading/top, 0.5 centre, 1 trailing/bottom.
struct AlignmentFactors {
  double x;
  double y;
};

AlignmentFactors factors(Alignment alignment) {
  switch (alignment) {
    case Alignment::center:
      return {0.5, 0.5};
    case Alignment::leading:
      return {0, 0.5};
    case Alignment::trailing:
      return {1, 0.5};
    case Alignment::top:
      return {0.5, 0};
    case Alignment::bottom:
      return {0.5, 1};
    case Alignment::topLeading:
      return {0, 0};
    case Alignment::topTrailing:
      return {1, 0};
    case Alignment::bottomLeading:
      return {0, 1};
    case Alignment::bottomTrailing:
      return {1, 1};
  }
  return {0.5, 0.5};
}

Alignment alignmentProperty(const Properties& properties) {
  if (!properties.contains("alignment") || !properties["alignment"].is_string())
    return Alignment::center;
  return alignmentFromString(properties["alignment"].get<std::string>())
      .value_or(Alignment::center);
}

double numberProperty(const Properties& properties, const char* key, double fallback) {
  if (!properties.contains(key) || !properties[key].is_number()) return fallback;
  const double value = properties[key].get<double>();
  return std::isfinite(value) ? value : fallback;
}

// Moves a laid-out subtree, every frame in it.
void translate(LayoutBox& box, double dx, double dy) {
  box.frame = box.frame.offsetBy(dx, dy);
  for (auto& line : box.lines) {
    line.frame = line.frame.offsetBy(dx, dy);
    line.baselineY += dy;
  }
  if (box.symbolInk) box.symbolInk = box.symbolInk->offsetBy(dx, dy);
  if (box.track) box.track = box.track->offsetBy(dx, dy);
  if (box.valueLabel) box.valueLabel = box.valueLabel->offsetBy(dx, dy);
  for (auto& child : box.children) translate(child, dx, dy);
}

// Places a child of a given size inside a container of another, by alignment.
void align(LayoutBox& child, Size container, AlignmentFactors alignment) {
  translate(child, (container.width - child.frame.size.width) * alignment.x - child.frame.origin.x,
            (container.height - child.frame.size.height) * alignment.y - child.frame.origin.y);
}

// The length a fill-everything view takes along one proposed dimension.
double takeAll(std::optional<double> proposed) {
  return proposed ? std::max(0.0, *proposed) : kShapeIdealLength;
}

std::string textOf(const View& view) {
  const auto& properties = view.properties();
  if (properties.contains("verbatim") && properties["verbatim"].is_string()) {
    return properties["verbatim"].get<std::string>();
  }
  if (properties.contains("localized")) {
    if (auto key = LocalizedStringKey::fromJson(properties["localized"]))
      return key->resolved();
  }
  return {};
}

// A child's context: the environment in force and nothing of the parent's own modifiers.
Context childContext(const Context& parent, std::optional<Axis> stackAxis = std::nullopt) {
  Context context;
  context.environment = parent.environment;
  context.stackAxis = stackAxis;
  return context;
}

class Layouter {
 public:
  Layouter(const TextMeasurer& measurer, std::optional<Size> widgetSize)
      : measurer_(measurer), widgetSize_(widgetSize) {}

  const std::optional<std::string>& widgetURL() const { return widgetURL_; }

  // Stacks ask a child for its size several times, so answers are kept for the whole layout.
  LayoutBox layoutView(const View& view, ProposedSize proposal, const Context& context) {
    auto& entries = cache_[&view.properties()];
    for (const auto& entry : entries) {
      if (entry.proposal == proposal && entry.context == context) return entry.box;
    }
    LayoutBox box = layoutLayer(view, view.modifiers().size(), proposal, context);
    // The entry holds the view, so its node (the key) is not freed and reused while cached.
    entries.push_back(CacheEntry{view, proposal, context, box});
    return box;
  }

 private:
  LayoutBox makeBox(LayoutBox::Layer layer, const View& view, Size size, const Context& context) {
    LayoutBox box;
    box.layer = layer;
    box.view = view;
    box.frame = Rect{{0, 0}, size};
    box.environment = context.environment;
    return box;
  }

  // A box around its one inner layer, the same size.
  LayoutBox wrap(LayoutBox::Layer layer, const View& view, LayoutBox inner,
                 const Context& context) {
    LayoutBox box = makeBox(layer, view, inner.frame.size, context);
    box.children.push_back(std::move(inner));
    return box;
  }

  // Lays out `view` with only its `count` innermost modifiers.
  LayoutBox layoutLayer(const View& view, std::size_t count, ProposedSize proposal,
                        const Context& context) {
    if (count == 0) return layoutContent(view, proposal, context);
    const Modifier& modifier = view.modifiers()[count - 1];
    const Properties& properties = modifier.properties;
    const std::string& name = modifier.name;
    auto inner = [&](const Context& innerContext, ProposedSize innerProposal) {
      return layoutLayer(view, count - 1, innerProposal, innerContext);
    };

    if (name == "padding") return layoutPadding(view, count, proposal, context, properties);
    if (name == "frame") {
      const Size size{std::max(0.0, numberProperty(properties, "width", 0)),
                      std::max(0.0, numberProperty(properties, "height", 0))};
      LayoutBox child = inner(context, ProposedSize::exactly(size));
      align(child, size, factors(alignmentProperty(properties)));
      LayoutBox box = makeBox(LayoutBox::Layer::frame, view, size, context);
      box.children.push_back(std::move(child));
      return box;
    }
    if (name == "background") {
      LayoutBox box = wrap(LayoutBox::Layer::background, view, inner(context, proposal), context);
      if (properties.contains("style")) box.style = ShapeStyle::fromJson(properties["style"]);
      if (properties.contains("shape")) box.shape = Shape::fromJson(properties["shape"]);
      return box;
    }
    if (name == "overlay" || name == "containerBackground") {
      return layoutAttached(view, count, proposal, context, modifier);
    }
    if (name == "clipShape") {
      LayoutBox box = wrap(LayoutBox::Layer::clip, view, inner(context, proposal), context);
      if (properties.contains("shape")) box.shape = Shape::fromJson(properties["shape"]);
      return box;
    }
    if (name == "shadow") {
      LayoutBox box = wrap(LayoutBox::Layer::shadow, view, inner(context, proposal), context);
      ShadowStyle shadow;
      if (properties.contains("color"))
        shadow.color = Color::fromJson(properties["color"]).value_or(shadow.color);
      shadow.radius = numberProperty(properties, "radius", 0);
      shadow.x = numberProperty(properties, "x", 0);
      shadow.y = numberProperty(properties, "y", 0);
      box.shadow = shadow;
      return box;
    }
    if (name == "ignoresSafeArea") {
      return wrap(LayoutBox::Layer::ignoresSafeArea, view, inner(context, proposal), context);
    }
    // The rest change only what is in force inside them.
    Context innerContext = context;
    applyEnvironmentModifier(name, properties, innerContext);
    return inner(innerContext, proposal);
  }

  void applyEnvironmentModifier(const std::string& name, const Properties& properties,
                                Context& context) {
    LayoutEnvironment& environment = context.environment;
    auto style = [&]() -> std::optional<ShapeStyle> {
      return properties.contains("style") ? ShapeStyle::fromJson(properties["style"])
                                          : std::nullopt;
    };
    if (name == "font" && properties.contains("font")) {
      if (auto font = Font::fromJson(properties["font"])) environment.font = *font;
    } else if (name == "foregroundStyle") {
      if (auto value = style()) environment.foreground = *value;
    } else if (name == "tint") {
      environment.tint = style();
    } else if (name == "italic") {
      environment.italic = true;
    } else if (name == "lineLimit") {
      if (properties.contains("lines") && properties["lines"].is_number_integer()) {
        environment.lineLimit = std::max(1, properties["lines"].get<int>());
      }
    } else if (name == "buttonStyle") {
      environment.plainButtonStyle = true;
    } else if (name == "gaugeStyle") {
      environment.circularCapacityGaugeStyle = true;
    } else if (name == "fill") {
      context.fill = style();
    } else if (name == "resizable") {
      context.resizable = true;
    } else if (name == "aspectRatio") {
      context.aspectRatio = properties;
    } else if (name == "widgetURL") {
      // The outermost widgetURL is the one in force for the whole widget.
      if (!widgetURL_ && properties.contains("url") && properties["url"].is_string()) {
        widgetURL_ = properties["url"].get<std::string>();
      }
    }
  }

  LayoutBox layoutPadding(const View& view, std::size_t count, ProposedSize proposal,
                          const Context& context, const Properties& properties) {
    const double length = numberProperty(properties, "length", 0);
    const EdgeSet edges =
        properties.contains("edges") && properties["edges"].is_string()
            ? edgeSetFromString(properties["edges"].get<std::string>()).value_or(EdgeSet::all)
            : EdgeSet::all;
    const bool horizontal = edges == EdgeSet::all || edges == EdgeSet::horizontal;
    const bool vertical = edges == EdgeSet::all || edges == EdgeSet::vertical;
    const EdgeInsets insets{
        .top = vertical || edges == EdgeSet::top ? length : 0,
        .leading = horizontal || edges == EdgeSet::leading ? length : 0,
        .bottom = vertical || edges == EdgeSet::bottom ? length : 0,
        .trailing = horizontal || edges == EdgeSet::trailing ? length : 0,
    };
    auto shrink = [](std::optional<double> proposed, double inset) -> std::optional<double> {
      if (!proposed) return std::nullopt;
      return std::max(0.0, *proposed - inset);
    };
    LayoutBox child =
        layoutLayer(view, count - 1,
                    ProposedSize{shrink(proposal.width, insets.leading + insets.trailing),
                                 shrink(proposal.height, insets.top + insets.bottom)},
                    context);
    translate(child, insets.leading, insets.top);
    LayoutBox box =
        makeBox(LayoutBox::Layer::padding, view,
                Size{std::max(0.0, child.frame.size.width + insets.leading + insets.trailing),
                     std::max(0.0, child.frame.size.height + insets.top + insets.bottom)},
                context);
    box.children.push_back(std::move(child));
    return box;
  }

  // Overlay and container background: a view laid out against the modified one.
  LayoutBox layoutAttached(const View& view, std::size_t count, ProposedSize proposal,
                           const Context& context, const Modifier& modifier) {
    LayoutBox modified = layoutLayer(view, count - 1, proposal, context);
    const Size size = modified.frame.size;
    const bool isOverlay = modifier.name == "overlay";
    LayoutBox box =
        makeBox(isOverlay ? LayoutBox::Layer::overlay : LayoutBox::Layer::containerBackground, view,
                size, context);
    std::optional<LayoutBox> attached;
    if (!modifier.content.empty()) {
      const Context attachedContext = childContext(context);
      // The container background fills the whole widget; it is moved there once all is placed.
      const Size attachedSize = !isOverlay && widgetSize_ ? *widgetSize_ : size;
      attached = layoutView(modifier.content.front(), ProposedSize::exactly(attachedSize),
                            attachedContext);
      if (isOverlay) align(*attached, size, factors(alignmentProperty(modifier.properties)));
    }
    if (isOverlay) {
      box.children.push_back(std::move(modified));
      if (attached) box.children.push_back(std::move(*attached));
    } else {
      // NOTE: an empty background keeps children[1] the layer by standing in as an empty box.
      box.children.push_back(attached ? std::move(*attached)
                                      : makeBox(LayoutBox::Layer::content, view, {}, context));
      box.children.push_back(std::move(modified));
    }
    return box;
  }

  LayoutBox layoutContent(const View& view, ProposedSize proposal, const Context& context) {
    const std::string& kind = view.kind();
    if (kind == "HStack") return layoutStack(view, Axis::horizontal, proposal, context);
    if (kind == "VStack" || kind == "ForEach")
      return layoutStack(view, Axis::vertical, proposal, context);
    if (kind == "ZStack") return layoutZStack(view, proposal, context);
    if (kind == "Text") return layoutText(view, textOf(view), proposal, context);
    if (kind == "Label") return layoutLabel(view, proposal, context);
    if (kind == "Image") return layoutImage(view, proposal, context);
    if (kind == "Button") return layoutButton(view, proposal, context);
    if (kind == "ProgressView") return layoutProgress(view, proposal, context);
    if (kind == "Gauge") return layoutGauge(view, proposal, context);
    if (kind == "Spacer") {
      // Along its stack's axis only; outside a stack it takes what it is given.
      Size size{takeAll(proposal.width), takeAll(proposal.height)};
      if (context.stackAxis == Axis::horizontal) size = {proposal.width.value_or(0), 0};
      if (context.stackAxis == Axis::vertical) size = {0, proposal.height.value_or(0)};
      return makeBox(LayoutBox::Layer::content, view, size, context);
    }
    if (kind == "Divider") {
      const Size size = context.stackAxis == Axis::horizontal ? Size{1, proposal.height.value_or(0)}
                                                              : Size{proposal.width.value_or(0), 1};
      return makeBox(LayoutBox::Layer::content, view, size, context);
    }
    if (kind == "RoundedRectangle" || kind == "Capsule" || kind == "Circle" || kind == "Color" ||
        kind == "LinearGradient") {
      LayoutBox box = makeBox(LayoutBox::Layer::content, view,
                              Size{takeAll(proposal.width), takeAll(proposal.height)}, context);
      box.fill = context.fill;
      return box;
    }
    // A kind this host does not know takes no room.
    return makeBox(LayoutBox::Layer::content, view, {}, context);
  }

  // ---- Stacks: one algorithm for both axes --------------------------------

  struct StackChild {
    View view;
    // A spacer without modifiers: it takes only the free space.
    bool isSpacer = false;
    double flexibility = 0;
    std::optional<LayoutBox> box;
  };

  static StackChild stackChild(View view) {
    const bool isSpacer = view.kind() == "Spacer" && view.modifiers().empty();
    return StackChild{std::move(view), isSpacer, 0, std::nullopt};
  }

  // Pass 1: the children, with the elements of a ForEach joining the stack.
  static std::vector<StackChild> gatherChildren(const View& stack) {
    std::vector<StackChild> children;
    for (const auto& child : stack.children()) {
      if (child.kind() == "ForEach") {
        for (View element : child.children()) {
          // Modifiers on a ForEach apply to each of its elements.
          for (const auto& modifier : child.modifiers()) element = element.modified(modifier);
          children.push_back(stackChild(std::move(element)));
        }
      } else {
        children.push_back(stackChild(child));
      }
    }
    return children;
  }

  // Pass 2: the main-axis length left for the children once spacing is taken.
  static std::optional<double> lengthForChildren(std::optional<double> proposed, double spacing,
                                                 std::size_t count) {
    if (!proposed) return std::nullopt;
    const double totalSpacing = count > 1 ? spacing * static_cast<double>(count - 1) : 0;
    return std::max(0.0, *proposed - totalSpacing);
  }

  // Pass 3: how much more a child takes when offered everything than when offered nothing.
  void measureFlexibility(std::vector<StackChild>& children, Axis axis, std::optional<double> cross,
                          const Context& context) {
    for (auto& child : children) {
      const double most = mainLength(
          layoutView(child.view, makeProposal(kInfinity, cross, axis), context).frame.size, axis);
      const double least = mainLength(
          layoutView(child.view, makeProposal(0.0, cross, axis), context).frame.size, axis);
      const double flexibility = most - least;
      child.flexibility = std::isnan(flexibility) ? kInfinity : flexibility;
    }
  }

  // Pass 4: least flexible first, each child is offered an equal share of what
  // is left among the children still to serve. Bare spacers come last and
  // share only the free space the others leave.
  void serveChildren(std::vector<StackChild>& children, Axis axis, std::optional<double> available,
                     std::optional<double> cross, const Context& context) {
    std::vector<std::size_t> order(children.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&children](std::size_t a, std::size_t b) {
      const auto& first = children[a];
      const auto& second = children[b];
      if (first.isSpacer != second.isSpacer) return second.isSpacer;
      return first.flexibility < second.flexibility;
    });
    const auto spacers = static_cast<std::size_t>(std::count_if(
        children.begin(), children.end(), [](const StackChild& child) { return child.isSpacer; }));
    std::optional<double> remaining = available;
    std::size_t left = children.size() - spacers;
    for (const std::size_t index : order) {
      if (children[index].isSpacer && left == 0) left = spacers;
      std::optional<double> share;
      if (remaining) share = std::max(0.0, *remaining / static_cast<double>(left));
      children[index].box =
          layoutView(children[index].view, makeProposal(share, cross, axis), context);
      // An unbounded offer stays unbounded whatever the children take.
      if (remaining && std::isfinite(*remaining))
        *remaining -= mainLength(children[index].box->frame.size, axis);
      --left;
    }
  }

  // Pass 5: the stack's size, the children's lengths and spacing along, the largest across.
  static Size stackSize(const std::vector<StackChild>& children, Axis axis, double spacing) {
    double main = 0;
    double cross = 0;
    for (const auto& child : children) {
      main += mainLength(child.box->frame.size, axis);
      cross = std::max(cross, crossLength(child.box->frame.size, axis));
    }
    if (children.size() > 1) main += spacing * static_cast<double>(children.size() - 1);
    return axis == Axis::horizontal ? Size{main, cross} : Size{cross, main};
  }

  // Pass 6: children in order along the main axis, aligned across.
  static void placeChildren(std::vector<StackChild>& children, Axis axis, double spacing, Size size,
                            double crossFactor) {
    double position = 0;
    for (auto& child : children) {
      LayoutBox& box = *child.box;
      const double crossOffset =
          (crossLength(size, axis) - crossLength(box.frame.size, axis)) * crossFactor;
      if (axis == Axis::horizontal) {
        translate(box, position - box.frame.origin.x, crossOffset - box.frame.origin.y);
      } else {
        translate(box, crossOffset - box.frame.origin.x, position - box.frame.origin.y);
      }
      position += mainLength(box.frame.size, axis) + spacing;
    }
  }

  static double crossAlignmentFactor(const View& stack, Axis axis) {
    const auto& properties = stack.properties();
    if (!properties.contains("alignment") || !properties["alignment"].is_string()) return 0.5;
    const std::string name = properties["alignment"].get<std::string>();
    if (axis == Axis::horizontal) {
      switch (verticalAlignmentFromString(name).value_or(VerticalAlignment::center)) {
        case VerticalAlignment::top:
          return 0;
        case VerticalAlignment::center:
          return 0.5;
        case VerticalAlignment::bottom:
          return 1;
      }
    }
    switch (horizontalAlignmentFromString(name).value_or(HorizontalAlignment::center)) {
      case HorizontalAlignment::leading:
        return 0;
      case HorizontalAlignment::center:
        return 0.5;
      case HorizontalAlignment::trailing:
        return 1;
    }
    return 0.5;
  }

  LayoutBox layoutStack(const View& stack, Axis axis, ProposedSize proposal,
                        const Context& context) {
    const double spacing =
        std::max(0.0, numberProperty(stack.properties(), "spacing", kDefaultStackSpacing));
    const Context inner = childContext(context, axis);
    std::vector<StackChild> children = gatherChildren(stack);
    const std::optional<double> cross = crossProposal(proposal, axis);
    const std::optional<double> available =
        lengthForChildren(mainProposal(proposal, axis), spacing, children.size());
    measureFlexibility(children, axis, cross, inner);
    serveChildren(children, axis, available, cross, inner);
    const Size size = stackSize(children, axis, spacing);
    placeChildren(children, axis, spacing, size, crossAlignmentFactor(stack, axis));

    LayoutBox box = makeBox(LayoutBox::Layer::content, stack, size, context);
    for (auto& child : children) box.children.push_back(std::move(*child.box));
    return box;
  }

  LayoutBox layoutZStack(const View& stack, ProposedSize proposal, const Context& context) {
    const Context inner = childContext(context);
    std::vector<LayoutBox> boxes;
    Size size;
    for (auto& child : gatherChildren(stack)) {
      boxes.push_back(layoutView(child.view, proposal, inner));
      size.width = std::max(size.width, boxes.back().frame.size.width);
      size.height = std::max(size.height, boxes.back().frame.size.height);
    }
    const AlignmentFactors alignment = factors(alignmentProperty(stack.properties()));
    LayoutBox box = makeBox(LayoutBox::Layer::content, stack, size, context);
    for (auto& child : boxes) {
      align(child, size, alignment);
      box.children.push_back(std::move(child));
    }
    return box;
  }

  // ---- Content ------------------------------------------------------------

  LayoutBox layoutText(const View& view, const std::string& text, ProposedSize proposal,
                       const Context& context) {
    const LayoutEnvironment& environment = context.environment;
    std::optional<int> maxLines = environment.lineLimit;
    // A height too short for all lines cuts the text after the lines that fit (at least one).
    const double lineHeight = measurer_.metrics(environment.font).lineHeight;
    if (proposal.height && std::isfinite(*proposal.height) && lineHeight > 0) {
      const int fitting =
          std::max(1, static_cast<int>(std::floor(*proposal.height / lineHeight + 1e-9)));
      maxLines = std::min(maxLines.value_or(fitting), fitting);
    }
    std::optional<double> wrapWidth = proposal.width;
    if (wrapWidth && !std::isfinite(*wrapWidth)) wrapWidth.reset();
    TextParagraph paragraph{.text = text,
                            .font = environment.font,
                            .italic = environment.italic,
                            .wrapWidth = wrapWidth,
                            .maxLines = maxLines};
    const TextLayout layout = measurer_.layout(paragraph);
    LayoutBox box = makeBox(LayoutBox::Layer::content, view, layout.size, context);
    for (const TextLayoutLine& line : layout.lines) {
      box.lines.push_back(TextLine{line.text, line.frame, line.baseline});
    }
    box.paragraph = std::move(paragraph);
    return box;
  }

  LayoutBox layoutLabel(const View& view, ProposedSize proposal, const Context& context) {
    const auto& properties = view.properties();
    const std::string symbol =
        properties.contains("systemImage") && properties["systemImage"].is_string()
            ? properties["systemImage"].get<std::string>()
            : std::string();
    std::optional<LocalizedStringKey> title;
    if (properties.contains("title")) title = LocalizedStringKey::fromJson(properties["title"]);
    const LocalizedStringKey titleKey = title.value_or(LocalizedStringKey(""));

    // One line: the symbol, then the title in what is left of the width.
    Context lineContext = childContext(context);
    lineContext.environment.lineLimit = 1;
    LayoutBox icon = layoutImage(Image::system(symbol), ProposedSize::unspecified(), lineContext);
    const double iconWidth = icon.frame.size.width;
    std::optional<double> titleWidth;
    if (proposal.width) titleWidth = std::max(0.0, *proposal.width - iconWidth - kLabelSpacing);
    LayoutBox text = layoutText(Text(titleKey), titleKey.resolved(),
                                ProposedSize{titleWidth, std::nullopt}, lineContext);
    const Size size{iconWidth + kLabelSpacing + text.frame.size.width,
                    std::max(icon.frame.size.height, text.frame.size.height)};
    translate(icon, 0, (size.height - icon.frame.size.height) / 2);
    translate(text, iconWidth + kLabelSpacing, (size.height - text.frame.size.height) / 2);
    LayoutBox box = makeBox(LayoutBox::Layer::content, view, size, context);
    box.children.push_back(std::move(icon));
    box.children.push_back(std::move(text));
    return box;
  }

  LayoutBox layoutImage(const View& view, ProposedSize proposal, const Context& context) {
    const auto& properties = view.properties();
    if (!properties.contains("bitmap")) {
      const std::string name =
          properties.contains("systemName") && properties["systemName"].is_string()
              ? properties["systemName"].get<std::string>()
              : std::string();
      const SymbolLayout symbol = measurer_.symbol(name, context.environment.font);
      LayoutBox box = makeBox(LayoutBox::Layer::content, view, symbol.size, context);
      box.symbolInk = symbol.ink;
      return box;
    }
    const Properties& bitmap = properties["bitmap"];
    const Size natural{std::max(0.0, numberProperty(bitmap, "width", 0)),
                       std::max(0.0, numberProperty(bitmap, "height", 0))};
    if (!context.resizable) return makeBox(LayoutBox::Layer::content, view, natural, context);
    const Size offered{proposal.width.value_or(natural.width),
                       proposal.height.value_or(natural.height)};
    if (!context.aspectRatio || !std::isfinite(offered.width) || !std::isfinite(offered.height)) {
      return makeBox(LayoutBox::Layer::content, view, offered, context);
    }
    // Keep the ratio (the given one, else the bitmap's) and fit inside or cover the offer.
    const double naturalRatio = natural.height > 0 ? natural.width / natural.height : 1;
    double ratio = numberProperty(*context.aspectRatio, "ratio", naturalRatio);
    if (ratio <= 0) ratio = naturalRatio > 0 ? naturalRatio : 1;
    const bool fill = context.aspectRatio->contains("contentMode") &&
                      (*context.aspectRatio)["contentMode"] == toString(ContentMode::fill);
    const double byWidth = offered.width / ratio;  // height when the width is matched
    const bool matchWidth = fill ? byWidth >= offered.height : byWidth <= offered.height;
    const Size size =
        matchWidth ? Size{offered.width, byWidth} : Size{offered.height * ratio, offered.height};
    return makeBox(LayoutBox::Layer::content, view, size, context);
  }

  LayoutBox layoutButton(const View& view, ProposedSize proposal, const Context& context) {
    Context labelContext = context;
    const auto& properties = view.properties();
    if (properties.contains("intent") && properties["intent"].is_string()) {
      labelContext.environment.buttonIntent = properties["intent"].get<std::string>();
    }
    LayoutBox box = makeBox(LayoutBox::Layer::content, view, {}, labelContext);
    if (!view.children().empty()) {
      box.children.push_back(layoutView(view.children().front(), proposal, labelContext));
      box.frame.size = box.children.front().frame.size;
    }
    return box;
  }

  LayoutBox layoutProgress(const View& view, ProposedSize proposal, const Context& context) {
    const double width =
        proposal.width && std::isfinite(*proposal.width) ? std::max(0.0, *proposal.width) : 0;
    const bool live = view.properties().contains("timerInterval");
    // A live bar keeps a line of caption2 under its track for the current-value label.
    const double labelHeight = live ? measurer_.metrics(Font::caption2()).lineHeight : 0;
    const double height = kProgressTrackHeight + (live ? kProgressLabelGap + labelHeight : 0);
    LayoutBox box = makeBox(LayoutBox::Layer::content, view, Size{width, height}, context);
    box.track = Rect{{0, 0}, {width, kProgressTrackHeight}};
    if (live)
      box.valueLabel = Rect{{0, kProgressTrackHeight + kProgressLabelGap}, {width, labelHeight}};
    return box;
  }

  LayoutBox layoutGauge(const View& view, ProposedSize proposal, const Context& context) {
    if (!context.environment.circularCapacityGaugeStyle) {
      // Without the circular style a gauge is a linear bar like a static ProgressView.
      return layoutProgress(view, proposal, context);
    }
    auto finite = [](std::optional<double> value) { return value && std::isfinite(*value); };
    double side = kCircularGaugeIdealSide;
    if (finite(proposal.width) && finite(proposal.height)) {
      side = std::min(*proposal.width, *proposal.height);
    } else if (finite(proposal.width)) {
      side = *proposal.width;
    } else if (finite(proposal.height)) {
      side = *proposal.height;
    }
    side = std::max(0.0, side);
    LayoutBox box = makeBox(LayoutBox::Layer::content, view, Size{side, side}, context);
    if (!view.children().empty()) {
      const Context labelContext = childContext(context);
      LayoutBox label =
          layoutView(view.children().front(), ProposedSize::unspecified(), labelContext);
      align(label, box.frame.size, factors(Alignment::center));
      box.children.push_back(std::move(label));
    }
    return box;
  }

  struct CacheEntry {
    View view;
    ProposedSize proposal;
    Context context;
    LayoutBox box;
  };

  const TextMeasurer& measurer_;
  std::optional<Size> widgetSize_;
  std::optional<std::string> widgetURL_;
  std::unordered_map<const Properties*, std::vector<CacheEntry>> cache_;
};

// Grows a box and the layers filling it to the widget's edges it touches.
void extendToEdges(LayoutBox& box, const Rect& original, const Rect& content, const Rect& widget) {
  if (box.frame != original) return;
  Rect grown = box.frame;
  if (std::abs(grown.minX() - content.minX()) < kEdgeTolerance) {
    grown.size.width += grown.minX() - widget.minX();
    grown.origin.x = widget.minX();
  }
  if (std::abs(grown.minY() - content.minY()) < kEdgeTolerance) {
    grown.size.height += grown.minY() - widget.minY();
    grown.origin.y = widget.minY();
  }
  if (std::abs(grown.maxX() - content.maxX()) < kEdgeTolerance)
    grown.size.width = widget.maxX() - grown.minX();
  if (std::abs(grown.maxY() - content.maxY()) < kEdgeTolerance)
    grown.size.height = widget.maxY() - grown.minY();
  box.frame = grown;
  for (auto& child : box.children) extendToEdges(child, original, content, widget);
}

// Once everything is placed: container backgrounds move to the widget's
// origin, and views that ignore the safe area grow to the widget's edges.
void finishPlacement(LayoutBox& box, const Rect& content, const Rect& widget) {
  if (box.layer == LayoutBox::Layer::containerBackground && !box.children.empty()) {
    LayoutBox& background = box.children.front();
    translate(background, widget.minX() - background.frame.minX(),
              widget.minY() - background.frame.minY());
  }
  if (box.layer == LayoutBox::Layer::ignoresSafeArea) {
    const Rect original = box.frame;
    extendToEdges(box, original, content, widget);
  }
  for (auto& child : box.children) finishPlacement(child, content, widget);
}

}  // namespace

LayoutTree LayoutEngine::layoutWidget(const View& root, WidgetFamily family,
                                      const FamilyGeometry& geometry) const {
  const Size widgetSize{geometry.widthPoints, geometry.heightPoints};
  const double margin = geometry.isAccessory ? 0 : geometry.contentMarginPoints;
  const Rect widget{{0, 0}, widgetSize};
  const Rect content{{margin, margin},
                     {std::max(0.0, widgetSize.width - 2 * margin),
                      std::max(0.0, widgetSize.height - 2 * margin)}};

  Layouter layouter(measurer_, widgetSize);
  LayoutBox box = layouter.layoutView(root, ProposedSize::exactly(content.size), Context());
  // The root is centred in the content frame, as the host places a widget's body.
  translate(box, content.minX() + (content.size.width - box.frame.size.width) / 2,
            content.minY() + (content.size.height - box.frame.size.height) / 2);
  finishPlacement(box, content, widget);
  return LayoutTree{.family = family,
                    .widgetSize = widgetSize,
                    .contentFrame = content,
                    .widgetURL = layouter.widgetURL(),
                    .root = std::move(box)};
}

LayoutBox LayoutEngine::layout(const View& view, ProposedSize proposal,
                               const LayoutEnvironment& environment) const {
  Layouter layouter(measurer_, std::nullopt);
  Context context;
  context.environment = environment;
  return layouter.layoutView(view, proposal, context);
}

Size LayoutEngine::sizeThatFits(const View& view, ProposedSize proposal,
                                const LayoutEnvironment& environment) const {
  return layout(view, proposal, environment).frame.size;
}

}  // namespace platform
