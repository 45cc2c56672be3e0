/*
 * Sizes and places a tree of views by passing size proposals down and taking the chosen sizes back
 * up as LayoutBox frames. A Layouter peels off a view's modifiers from the outermost inward, lays
 * out the primitive beneath them and caches the answers. Each box is made at the origin and later
 * moved with its whole subtree, so all frames end in one shared coordinate space. layoutWidget
 * then centres the root, lets finishPlacement adjust backgrounds and safe-area views, and mirrors
 * the tree last for right to left; layout and sizeThatFits stop at the unadjusted result.
 */
#include "platform/host/LayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "platform/foundation/Overloaded.h"
#include "platform/host/FontTable.h"
#include "platform/host/LayoutMirroring.h"

namespace platform {
namespace {

// An unlimited offer, which differs from an unset one: a shape answers infinity to the first and
// kShapeIdealLength to the second.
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
  std::optional<modifier::AspectRatio> aspectRatio;
  // The cache compares contexts with this, so a stored box is reused only when each of these
  // fields matches. A new field that affects layout belongs in this struct for that reason.
  bool operator==(const Context&) const = default;
};

// Main is the axis a stack runs along and cross is the other one, which lets one algorithm serve
// both directions. A size 30 wide and 10 high has main length 30 horizontally and 10 vertically.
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
// The inverse of the two functions above: it puts a main and a cross length back into width and
// height.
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

// Moves a laid-out subtree, every frame in it.
void translate(LayoutBox& box, double dx, double dy) {
  // Frames are absolute, not relative to the parent, so everything positioned inside the box has
  // to shift with it. A new positioned field in LayoutBox must be moved here as well, or it stays
  // behind.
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
  // Subtracting the child's present origin makes the result independent of where it stood. A child
  // 40 wide in a container 100 wide lands at x 30 with factor 0.5. A child larger than the
  // container gives a negative product and overhangs; it is not shrunk.
  translate(child, (container.width - child.frame.size.width) * alignment.x - child.frame.origin.x,
            (container.height - child.frame.size.height) * alignment.y - child.frame.origin.y);
}

// The length a fill-everything view takes along one proposed dimension.
double takeAll(std::optional<double> proposed) {
  // A negative offer becomes zero, and an infinite one passes through as infinity.
  return proposed ? std::max(0.0, *proposed) : kShapeIdealLength;
}

// A child's context: the environment in force and nothing of the parent's own modifiers.
Context childContext(const Context& parent, std::optional<Axis> stackAxis = std::nullopt) {
  // Fill, resizable and aspect ratio are left out on purpose of the new context, so they end at
  // the view they were put on, while font, colours and the rest of the environment flow on.
  Context context;
  context.environment = parent.environment;
  context.stackAxis = stackAxis;
  return context;
}

// One layout run over one view tree. The cache and widgetURL_ fill up as views are visited, so
// LayoutEngine makes a new Layouter for each call.
class Layouter {
 public:
  Layouter(const TextMeasurer& measurer, std::optional<Size> widgetSize)
      : measurer_(measurer), widgetSize_(widgetSize) {}

  // Settled only after layoutView has returned for the root, because the value is picked up while
  // modifiers are being peeled.
  const std::optional<std::string>& widgetURL() const { return widgetURL_; }

  // Stacks ask a child for its size several times, so answers are kept for the whole layout.
  LayoutBox layoutView(const View& view, ProposedSize proposal, const Context& context) {
    // The reference stays valid while nested layouts add other keys: an unordered_map may rehash,
    // but its elements do not move.
    auto& entries = cache_[&view.primitive()];
    for (const auto& entry : entries) {
      // The caller receives a copy and may move it freely; the cached box keeps its place at the
      // origin.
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
    // With no modifiers left the primitive itself is laid out. Otherwise index count - 1 is the
    // outermost of those remaining: for a text with padding and then a background, the
    // background's box comes first and holds the padding's box, which holds the text.
    if (count == 0) return layoutContent(view, proposal, context);
    const Modifier& modifier = view.modifiers()[count - 1];
    auto inner = [&](const Context& innerContext, ProposedSize innerProposal) {
      return layoutLayer(view, count - 1, innerProposal, innerContext);
    };

    if (const auto* padding = modifier.as<modifier::Padding>()) {
      return layoutPadding(view, count, proposal, context, *padding);
    }
    if (const auto* frame = modifier.as<modifier::Frame>()) {
      // A fixed frame disregards the incoming proposal and offers its own size inward. The child
      // may still choose another size; it is then aligned within the frame, perhaps overhanging
      // it, while the box reports the frame's size to its parent.
      const Size size{std::max(0.0, frame->width), std::max(0.0, frame->height)};
      LayoutBox child = inner(context, ProposedSize::exactly(size));
      align(child, size, factors(frame->alignment));
      LayoutBox box = makeBox(LayoutBox::Layer::frame, view, size, context);
      box.children.push_back(std::move(child));
      return box;
    }
    if (const auto* background = modifier.as<modifier::Background>()) {
      // Background, clip, shadow and safe-area layers take the size of what they wrap. They record
      // what to draw or adjust later and leave the sizes seen by the parent unchanged.
      LayoutBox box = wrap(LayoutBox::Layer::background, view, inner(context, proposal), context);
      box.style = background->style;
      box.shape = background->shape;
      return box;
    }
    if (const auto* overlay = modifier.as<modifier::Overlay>()) {
      return layoutAttached(view, count, proposal, context, overlay->content, overlay->alignment);
    }
    if (const auto* container = modifier.as<modifier::ContainerBackground>()) {
      // The missing alignment is what tells layoutAttached that this is a container background and
      // not an overlay.
      return layoutAttached(view, count, proposal, context, container->content, std::nullopt);
    }
    if (const auto* clip = modifier.as<modifier::ClipShape>()) {
      LayoutBox box = wrap(LayoutBox::Layer::clip, view, inner(context, proposal), context);
      box.shape = clip->shape;
      return box;
    }
    if (const auto* shadow = modifier.as<modifier::Shadow>()) {
      LayoutBox box = wrap(LayoutBox::Layer::shadow, view, inner(context, proposal), context);
      box.shadow = ShadowStyle{shadow->color, shadow->radius, shadow->x, shadow->y};
      return box;
    }
    if (modifier.as<modifier::IgnoresSafeArea>()) {
      return wrap(LayoutBox::Layer::ignoresSafeArea, view, inner(context, proposal), context);
    }
    // The rest change only what is in force inside them.
    Context innerContext = context;
    // Applied on the way in, so a modifier nearer the primitive is applied later and wins: with
    // font A put on first and font B around it, the view is laid out in A.
    applyEnvironmentModifier(modifier, innerContext);
    return inner(innerContext, proposal);
  }

  void applyEnvironmentModifier(const Modifier& modifier, Context& context) {
    // Values stored in the environment reach descendants, while those stored directly in the
    // context stop at the next childContext. Which of the two a branch writes to decides how far
    // its modifier reaches. A modifier that matches no branch changes nothing.
    LayoutEnvironment& environment = context.environment;
    if (const auto* font = modifier.as<modifier::Font>()) {
      environment.font = font->font;
    } else if (const auto* foreground = modifier.as<modifier::ForegroundStyle>()) {
      environment.foreground = foreground->style;
    } else if (const auto* tint = modifier.as<modifier::Tint>()) {
      environment.tint = tint->style;
    } else if (modifier.as<modifier::Italic>()) {
      environment.italic = true;
    } else if (const auto* lineLimit = modifier.as<modifier::LineLimit>()) {
      // A limit of zero or less would leave no text, so at least one line is kept.
      environment.lineLimit = std::max(1, lineLimit->lines);
    } else if (modifier.as<modifier::ButtonStyle>()) {
      environment.plainButtonStyle = true;
    } else if (modifier.as<modifier::GaugeStyle>()) {
      environment.circularCapacityGaugeStyle = true;
    } else if (const auto* fill = modifier.as<modifier::Fill>()) {
      context.fill = fill->style;
    } else if (modifier.as<modifier::Resizable>()) {
      context.resizable = true;
    } else if (const auto* aspectRatio = modifier.as<modifier::AspectRatio>()) {
      context.aspectRatio = *aspectRatio;
    } else if (const auto* url = modifier.as<modifier::WidgetURL>()) {
      // The outermost widgetURL is the one in force for the whole widget.
      if (!widgetURL_) widgetURL_ = url->url;
    }
  }

  LayoutBox layoutPadding(const View& view, std::size_t count, ProposedSize proposal,
                          const Context& context, const modifier::Padding& padding) {
    const double length = padding.length;
    const EdgeSet edges = padding.edges;
    // The set for all edges counts as both horizontal and vertical; a single edge matches neither
    // and is picked up by its own test below.
    const bool horizontal = edges == EdgeSet::all || edges == EdgeSet::horizontal;
    const bool vertical = edges == EdgeSet::all || edges == EdgeSet::vertical;
    const EdgeInsets insets{
        .top = vertical || edges == EdgeSet::top ? length : 0,
        .leading = horizontal || edges == EdgeSet::leading ? length : 0,
        .bottom = vertical || edges == EdgeSet::bottom ? length : 0,
        .trailing = horizontal || edges == EdgeSet::trailing ? length : 0,
    };
    // An unset length stays unset, so the child still chooses its ideal size. With 8 points on
    // each side, an offer of 100 becomes 84; a child that takes 50 then sits at x 8 in a box 66
    // wide.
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
    // The clamp matters for negative padding, which pulls the box in past its child and could
    // otherwise give a size below zero.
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
                           const Context& context, const View& content,
                           std::optional<Alignment> overlayAlignment) {
    // The modified view is laid out first because it alone decides the size of the result. The
    // attached content is fitted to it and cannot enlarge it.
    LayoutBox modified = layoutLayer(view, count - 1, proposal, context);
    const Size size = modified.frame.size;
    const bool isOverlay = overlayAlignment.has_value();
    LayoutBox box =
        makeBox(isOverlay ? LayoutBox::Layer::overlay : LayoutBox::Layer::containerBackground, view,
                size, context);
    // The attached content inherits what is in force outside this modifier. A font set nearer the
    // modified view, for example, does not reach it.
    const Context attachedContext = childContext(context);
    // The container background fills the whole widget; it is moved there once all is placed.
    const Size attachedSize = !isOverlay && widgetSize_ ? *widgetSize_ : size;
    LayoutBox attached = layoutView(content, ProposedSize::exactly(attachedSize), attachedContext);
    if (isOverlay) {
      align(attached, size, factors(*overlayAlignment));
      box.children.push_back(std::move(modified));
      box.children.push_back(std::move(attached));
    } else {
      // finishPlacement takes the first child to be the container background, so this order must
      // hold. The background is not aligned here, as its final place depends on the widget and not
      // on this box.
      box.children.push_back(std::move(attached));
      box.children.push_back(std::move(modified));
    }
    return box;
  }

  LayoutBox layoutContent(const View& view, ProposedSize proposal, const Context& context) {
    // std::visit requires a branch for each alternative, so a new primitive does not compile until
    // its layout is defined here.
    return std::visit(
        Overloaded{
            [&](const primitive::HStack& stack) {
              return layoutStack(view, Axis::horizontal, stack.spacing,
                                 crossFactor(stack.alignment), proposal, context);
            },
            [&](const primitive::VStack& stack) {
              return layoutStack(view, Axis::vertical, stack.spacing, crossFactor(stack.alignment),
                                 proposal, context);
            },
            [&](const primitive::ForEach&) {
              // Reached when a ForEach is not a direct child of a stack. It then acts as a centred
              // vertical stack with the default spacing.
              return layoutStack(view, Axis::vertical, std::nullopt, 0.5, proposal, context);
            },
            [&](const primitive::ZStack& stack) {
              return layoutZStack(view, stack.alignment, proposal, context);
            },
            [&](const primitive::Text& text) {
              return layoutText(view, text.shownText(), proposal, context);
            },
            [&](const primitive::Label& label) { return layoutLabel(view, label, proposal, context); },
            [&](const primitive::SymbolImage& image) { return layoutSymbol(view, image, context); },
            [&](const primitive::BitmapImage& image) {
              return layoutBitmap(view, image, proposal, context);
            },
            [&](const primitive::Button& button) {
              return layoutButton(view, button, proposal, context);
            },
            [&](const primitive::LinearProgress&) {
              return layoutProgress(view, false, proposal, context);
            },
            [&](const primitive::TimerProgress&) {
              return layoutProgress(view, true, proposal, context);
            },
            [&](const primitive::Gauge&) { return layoutGauge(view, proposal, context); },
            [&](const primitive::Spacer&) {
              // Along its stack's axis only; outside a stack it takes what it is given.
              Size size{takeAll(proposal.width), takeAll(proposal.height)};
              // An unset length counts as zero here, not as the ideal length, so a spacer in a
              // stack with no proposed length collapses. Its cross length is zero, so it never
              // makes the stack thicker.
              if (context.stackAxis == Axis::horizontal) size = {proposal.width.value_or(0), 0};
              if (context.stackAxis == Axis::vertical) size = {0, proposal.height.value_or(0)};
              return makeBox(LayoutBox::Layer::content, view, size, context);
            },
            [&](const primitive::Divider&) {
              // One point thick, and running across a horizontal stack or along the width
              // everywhere else. Its length is what is offered, or zero when nothing is.
              const Size size = context.stackAxis == Axis::horizontal
                                    ? Size{1, proposal.height.value_or(0)}
                                    : Size{proposal.width.value_or(0), 1};
              return makeBox(LayoutBox::Layer::content, view, size, context);
            },
            [&](const primitive::RoundedRectangle&) { return layoutFilling(view, proposal, context); },
            [&](const primitive::Capsule&) { return layoutFilling(view, proposal, context); },
            [&](const primitive::Circle&) { return layoutFilling(view, proposal, context); },
            [&](const primitive::ColorFill&) { return layoutFilling(view, proposal, context); },
            [&](const primitive::LinearGradient&) { return layoutFilling(view, proposal, context); },
        },
        view.primitive());
  }

  // Shapes, colours and gradients take what they are given.
  LayoutBox layoutFilling(const View& view, ProposedSize proposal, const Context& context) {
    // An infinite offer gives an infinite box. measureFlexibility relies on that to rank shapes
    // among the most flexible children.
    LayoutBox box = makeBox(LayoutBox::Layer::content, view,
                            Size{takeAll(proposal.width), takeAll(proposal.height)}, context);
    box.fill = context.fill;
    return box;
  }

  // ---- Stacks: one algorithm for both axes --------------------------------

  struct StackChild {
    // A child on its way through the stack passes. The flexibility is meaningful after pass 3, and
    // the box is set in pass 4; passes 5 and 6 dereference it without a check.
    View view;
    // A spacer without modifiers: it takes only the free space.
    bool isSpacer = false;
    double flexibility = 0;
    std::optional<LayoutBox> box;
  };

  static StackChild stackChild(View view) {
    // A spacer that carries a modifier is treated as an ordinary child and competes for equal
    // shares with the others.
    const bool isSpacer = view.as<primitive::Spacer>() && view.modifiers().empty();
    return StackChild{std::move(view), isSpacer, 0, std::nullopt};
  }

  // Pass 1: the children, with the elements of a ForEach joining the stack.
  static std::vector<StackChild> gatherChildren(const View& stack) {
    std::vector<StackChild> children;
    for (const auto& child : stack.children()) {
      // Elements join the stack one by one, so each gets its own spacing and share. Only one level
      // is opened: a ForEach that is itself an element stays a single child and lays itself out
      // vertically.
      if (child.as<primitive::ForEach>()) {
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
    // Spacing lies between children, not around them: three children with spacing 8 in a stack of
    // 100 share 100 - 16 = 84.
    const double totalSpacing = count > 1 ? spacing * static_cast<double>(count - 1) : 0;
    return std::max(0.0, *proposed - totalSpacing);
  }

  // Pass 3: how much more a child takes when offered everything than when offered nothing.
  void measureFlexibility(std::vector<StackChild>& children, Axis axis, std::optional<double> cross,
                          const Context& context) {
    for (auto& child : children) {
      // A child with a fixed frame answers the same to both offers and gets 0, while a shape gets
      // infinity. The cross proposal is the real one, since a text's length along the axis may
      // depend on it.
      const double most = mainLength(
          layoutView(child.view, makeProposal(kInfinity, cross, axis), context).frame.size, axis);
      const double least = mainLength(
          layoutView(child.view, makeProposal(0.0, cross, axis), context).frame.size, axis);
      const double flexibility = most - least;
      // Infinity minus infinity is NaN, which arises when a child is endless even when offered
      // nothing. Such a child ranks as most flexible; a NaN would also break the strict ordering
      // that the sort requires.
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
    // Sorts indexes and leaves the children in place, since placeChildren needs their original
    // order. Being stable, it serves equally flexible children in that order too.
    std::stable_sort(order.begin(), order.end(), [&children](std::size_t a, std::size_t b) {
      const auto& first = children[a];
      const auto& second = children[b];
      // True only when the second is the spacer, which puts ordinary children ahead of bare
      // spacers whatever their flexibility.
      if (first.isSpacer != second.isSpacer) return second.isSpacer;
      return first.flexibility < second.flexibility;
    });
    const auto spacers = static_cast<std::size_t>(std::count_if(
        children.begin(), children.end(), [](const StackChild& child) { return child.isSpacer; }));
    std::optional<double> remaining = available;
    // Counts the ordinary children still to serve. With 100 available, a fixed child of 20 and two
    // shapes, the fixed child is offered 33.3 and takes 20; the shapes are then offered 80 / 2 =
    // 40 and 40 / 1 = 40. Serving a shape first would leave part of the length unused.
    std::size_t left = children.size() - spacers;
    for (const std::size_t index : order) {
      // The ordinary children are done, so the count restarts with the spacers. If the others took
      // 50 of 100, two spacers get 25 each. The reset also keeps the division below from having a
      // zero divisor.
      if (children[index].isSpacer && left == 0) left = spacers;
      std::optional<double> share;
      // A child may take more than it was offered and push the remainder below zero; those after
      // it are then offered zero. Without a proposed length the share stays unset and children
      // take their ideal size.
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
    // The size comes from what the children took, not from what was proposed, so a stack can end
    // smaller or larger than its offer. Children of 20 and 30 with spacing 8 give 58.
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
    // Runs along the children in source order, whatever order they were served in. With lengths 20
    // and 30 and spacing 8 they start at 0 and 28.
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

  static double crossFactor(VerticalAlignment alignment) {
    switch (alignment) {
      case VerticalAlignment::top:
        return 0;
      case VerticalAlignment::center:
        return 0.5;
      case VerticalAlignment::bottom:
        return 1;
    }
    return 0.5;
  }
  static double crossFactor(HorizontalAlignment alignment) {
    switch (alignment) {
      case HorizontalAlignment::leading:
        return 0;
      case HorizontalAlignment::center:
        return 0.5;
      case HorizontalAlignment::trailing:
        return 1;
    }
    return 0.5;
  }

  LayoutBox layoutStack(const View& stack, Axis axis, std::optional<double> stackSpacing,
                        double crossAlignment, ProposedSize proposal, const Context& context) {
    // Negative spacing is treated as zero, so children do not overlap through it.
    const double spacing = std::max(0.0, stackSpacing.value_or(kDefaultStackSpacing));
    // The axis tells spacers and dividers directly inside this stack which way it runs. A nested
    // container passes on its own axis or none.
    const Context inner = childContext(context, axis);
    std::vector<StackChild> children = gatherChildren(stack);
    const std::optional<double> cross = crossProposal(proposal, axis);
    const std::optional<double> available =
        lengthForChildren(mainProposal(proposal, axis), spacing, children.size());
    // The order of the passes is fixed: sharing needs the flexibilities, the stack's size needs
    // the boxes chosen, and alignment across needs that size.
    measureFlexibility(children, axis, cross, inner);
    serveChildren(children, axis, available, cross, inner);
    const Size size = stackSize(children, axis, spacing);
    placeChildren(children, axis, spacing, size, crossAlignment);

    LayoutBox box = makeBox(LayoutBox::Layer::content, stack, size, context);
    for (auto& child : children) box.children.push_back(std::move(*child.box));
    return box;
  }

  LayoutBox layoutZStack(const View& stack, Alignment stackAlignment, ProposedSize proposal,
                         const Context& context) {
    // No axis is passed, so a spacer in here expands both ways instead of along one direction.
    const Context inner = childContext(context);
    std::vector<LayoutBox> boxes;
    Size size;
    for (auto& child : gatherChildren(stack)) {
      // Each child gets the whole proposal, since layers do not compete for space. Width and
      // height are then maximised separately: children of 50 by 10 and 20 by 40 give a stack of 50
      // by 40.
      boxes.push_back(layoutView(child.view, proposal, inner));
      size.width = std::max(size.width, boxes.back().frame.size.width);
      size.height = std::max(size.height, boxes.back().frame.size.height);
    }
    const AlignmentFactors alignment = factors(stackAlignment);
    LayoutBox box = makeBox(LayoutBox::Layer::content, stack, size, context);
    // A second loop, because alignment needs the final size, known only after the last child has
    // been measured.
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
      // The small addition keeps a height of exactly three lines from rounding down to two. With a
      // line height of 20, a height of 50 fits two lines, and a height of 10 still gets one.
      const int fitting =
          std::max(1, static_cast<int>(std::floor(*proposal.height / lineHeight + 1e-9)));
      // The stricter of the two limits holds; without a line limit the height alone decides.
      maxLines = std::min(maxLines.value_or(fitting), fitting);
    }
    std::optional<double> wrapWidth = proposal.width;
    // An infinite width means no wrapping, so a stack probing for the most a text takes gets the
    // width of its unwrapped lines.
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
    // The box keeps the paragraph with its wrap width and line limit settled, in the form
    // Canvas::drawText takes. It is moved only now because the measurer reads it above.
    box.paragraph = std::move(paragraph);
    return box;
  }

  LayoutBox layoutLabel(const View& view, const primitive::Label& label, ProposedSize proposal,
                        const Context& context) {
    const LocalizedStringKey& titleKey = label.title;

    // One line: the symbol, then the title in what is left of the width.
    Context lineContext = childContext(context);
    // Replaces an inherited line limit, so a label keeps to one line even where more are allowed.
    lineContext.environment.lineLimit = 1;
    const View symbol = Image::system(label.systemImage);
    LayoutBox icon = layoutSymbol(symbol, *symbol.as<primitive::SymbolImage>(), lineContext);
    const double iconWidth = icon.frame.size.width;
    std::optional<double> titleWidth;
    // The icon keeps its full size and only the title gives way. When the icon and gap already use
    // up the width, the title is offered zero, not a negative width.
    if (proposal.width) titleWidth = std::max(0.0, *proposal.width - iconWidth - kLabelSpacing);
    // The height is left unset because the limit of one line already settles it.
    LayoutBox text = layoutText(Text(titleKey), titleKey.resolved(),
                                ProposedSize{titleWidth, std::nullopt}, lineContext);
    const Size size{iconWidth + kLabelSpacing + text.frame.size.width,
                    std::max(icon.frame.size.height, text.frame.size.height)};
    // The taller of the two sets the height and gets an offset of zero; the other is centred
    // against it.
    translate(icon, 0, (size.height - icon.frame.size.height) / 2);
    translate(text, iconWidth + kLabelSpacing, (size.height - text.frame.size.height) / 2);
    LayoutBox box = makeBox(LayoutBox::Layer::content, view, size, context);
    box.children.push_back(std::move(icon));
    box.children.push_back(std::move(text));
    return box;
  }

  LayoutBox layoutSymbol(const View& view, const primitive::SymbolImage& image, const Context& context) {
    // The font alone determines a symbol's size. No proposal is passed in, and resizable or aspect
    // ratio settings in the context play no part.
    const SymbolLayout symbol = measurer_.symbol(image.systemName, context.environment.font);
    LayoutBox box = makeBox(LayoutBox::Layer::content, view, symbol.size, context);
    box.symbolInk = symbol.ink;
    return box;
  }

  LayoutBox layoutBitmap(const View& view, const primitive::BitmapImage& image, ProposedSize proposal,
                         const Context& context) {
    const Size natural{static_cast<double>(image.pixels().width()),
                       static_cast<double>(image.pixels().height())};
    // Without resizable, the bitmap takes one point per pixel and disregards the offer.
    if (!context.resizable) return makeBox(LayoutBox::Layer::content, view, natural, context);
    const Size offered{proposal.width.value_or(natural.width),
                       proposal.height.value_or(natural.height)};
    // Without an aspect ratio the box takes the offer as it is. An infinite offer is also returned
    // unchanged, because a ratio cannot be fitted to it and a stack's probe expects the unlimited
    // answer.
    if (!context.aspectRatio || !std::isfinite(offered.width) || !std::isfinite(offered.height)) {
      return makeBox(LayoutBox::Layer::content, view, offered, context);
    }
    // Keep the ratio (the given one, else the bitmap's) and fit inside or cover the offer.
    const double naturalRatio = natural.height > 0 ? natural.width / natural.height : 1;
    double ratio = context.aspectRatio->ratio.value_or(naturalRatio);
    // A ratio of zero or less cannot be divided by, so the bitmap's own is used, or 1 when that is
    // not positive either.
    if (ratio <= 0) ratio = naturalRatio > 0 ? naturalRatio : 1;
    const bool fill = context.aspectRatio->contentMode == ContentMode::fill;
    const double byWidth = offered.width / ratio;  // height when the width is matched
    // For a ratio of 2 and an offer of 100 by 100, matching the width gives a height of 50. Fit
    // accepts that and returns 100 by 50; fill would leave a gap, so it matches the height and
    // returns 200 by 100, larger than the offer.
    const bool matchWidth = fill ? byWidth >= offered.height : byWidth <= offered.height;
    const Size size =
        matchWidth ? Size{offered.width, byWidth} : Size{offered.height * ratio, offered.height};
    return makeBox(LayoutBox::Layer::content, view, size, context);
  }

  LayoutBox layoutButton(const View& view, const primitive::Button& button, ProposedSize proposal,
                         const Context& context) {
    // The whole context is copied, not just the environment as childContext would do, so the label
    // also sees the stack axis and the shape and image settings placed on the button.
    Context labelContext = context;
    labelContext.environment.buttonIntent = button.intent;
    LayoutBox box = makeBox(LayoutBox::Layer::content, view, {}, labelContext);
    // The button takes its label's size exactly. Without a label it keeps the empty size it was
    // made with.
    if (!view.children().empty()) {
      box.children.push_back(layoutView(view.children().front(), proposal, labelContext));
      box.frame.size = box.children.front().frame.size;
    }
    return box;
  }

  LayoutBox layoutProgress(const View& view, bool live, ProposedSize proposal,
                           const Context& context) {
    // The bar has no width of its own, so an unset or infinite offer gives zero.
    const double width =
        proposal.width && std::isfinite(*proposal.width) ? std::max(0.0, *proposal.width) : 0;
    // A live bar keeps a line of caption2 under its track for the current-value label.
    const double labelHeight = live ? measurer_.metrics(Font::caption2()).lineHeight : 0;
    // The height does not depend on the proposal: the track alone for a static bar, and the gap
    // and label line added for a live one.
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
      return layoutProgress(view, false, proposal, context);
    }
    auto finite = [](std::optional<double> value) { return value && std::isfinite(*value); };
    double side = kCircularGaugeIdealSide;
    // The gauge is square, so the shorter side decides: an offer of 60 by 40 gives 40. A single
    // finite side decides alone, and with none the ideal side is used.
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
      // The label is laid out at its ideal size and centred. It does not affect the gauge's size
      // and may overhang a small one.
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

  // Held by reference, so the measurer has to outlive the Layouter.
  const TextMeasurer& measurer_;
  std::optional<Size> widgetSize_;
  std::optional<std::string> widgetURL_;
  // Entries are kept until the Layouter goes, with a list per node because the same view is asked
  // with several proposals and contexts.
  std::unordered_map<const Primitive*, std::vector<CacheEntry>> cache_;
};

// Grows a box and the layers filling it to the widget's edges it touches.
void extendToEdges(LayoutBox& box, const Rect& original, const Rect& content, const Rect& widget) {
  // Growth stops at the first layer whose frame differs from the view's, and nothing below it is
  // visited. A background of the same size therefore grows with the view, while content inset by
  // padding keeps its place.
  if (box.frame != original) return;
  Rect grown = box.frame;
  // Moving the left edge also widens the frame, so its right edge stays put and the test for that
  // side still holds. In a widget 150 wide with margin 16, a frame from 16 to 134 first becomes 0
  // to 134 and then 0 to 150. An edge that does not touch the content frame is left alone.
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
  // The children still have the old frame, so they are compared with the original and not with the
  // grown one.
  for (auto& child : box.children) extendToEdges(child, original, content, widget);
}

// Once everything is placed: container backgrounds move to the widget's
// origin, and views that ignore the safe area grow to the widget's edges.
void finishPlacement(LayoutBox& box, const Rect& content, const Rect& widget) {
  // Only now is the background's absolute position final, because each ancestor may have moved it
  // during layout. The move undoes those shifts and puts it at the widget's corner.
  if (box.layer == LayoutBox::Layer::containerBackground && !box.children.empty()) {
    LayoutBox& background = box.children.front();
    translate(background, widget.minX() - background.frame.minX(),
              widget.minY() - background.frame.minY());
  }
  if (box.layer == LayoutBox::Layer::ignoresSafeArea) {
    // A copy is needed: extendToEdges changes box.frame, and a reference to it would change the
    // very value that the children are compared with.
    const Rect original = box.frame;
    extendToEdges(box, original, content, widget);
  }
  for (auto& child : box.children) finishPlacement(child, content, widget);
}

}  // namespace

LayoutTree LayoutEngine::layoutWidget(const View& root, WidgetFamily family,
                                      const FamilyGeometry& geometry, LayoutDirection direction) const {
  const Size widgetSize{geometry.widthPoints, geometry.heightPoints};
  // Accessory families use the whole widget, so content and widget frames coincide and growing to
  // the edges has no effect.
  const double margin = geometry.isAccessory ? 0 : geometry.contentMarginPoints;
  const Rect widget{{0, 0}, widgetSize};
  // A margin of more than half the widget would give a negative size, so the content shrinks to
  // zero at most.
  const Rect content{{margin, margin},
                     {std::max(0.0, widgetSize.width - 2 * margin),
                      std::max(0.0, widgetSize.height - 2 * margin)}};

  Layouter layouter(measurer_, widgetSize);
  // The root is offered the content size but may choose another. It starts from a default context,
  // with no stack around it.
  LayoutBox box = layouter.layoutView(root, ProposedSize::exactly(content.size), Context());
  // The root is centred in the content frame, as the host places a widget's body.
  translate(box, content.minX() + (content.size.width - box.frame.size.width) / 2,
            content.minY() + (content.size.height - box.frame.size.height) / 2);
  // Must come after the root is centred, since it compares absolute frames with the content's
  // edges, and before mirroring, which takes the finished left-to-right tree.
  finishPlacement(box, content, widget);
  LayoutTree tree{.family = family,
                  .widgetSize = widgetSize,
                  .contentFrame = content,
                  .widgetURL = layouter.widgetURL(),
                  .root = std::move(box)};
  // Right to left is left to right mirrored: text keeps the sizes it has either way.
  if (direction == LayoutDirection::rightToLeft) mirrorForRightToLeft(tree);
  return tree;
}

LayoutBox LayoutEngine::layout(const View& view, ProposedSize proposal,
                               const LayoutEnvironment& environment) const {
  // Without a widget size, a container background is sized to the view it sits behind.
  // finishPlacement is not run either, so safe-area views do not grow and the result stays at the
  // origin.
  Layouter layouter(measurer_, std::nullopt);
  Context context;
  context.environment = environment;
  return layouter.layoutView(view, proposal, context);
}

Size LayoutEngine::sizeThatFits(const View& view, ProposedSize proposal,
                                const LayoutEnvironment& environment) const {
  // Does a complete layout and keeps only the size, so it costs as much as layout; a caller that
  // needs the frames too should call that once instead.
  return layout(view, proposal, environment).frame.size;
}

}  // namespace platform
