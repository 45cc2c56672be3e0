/*
 * Turns a view's modifiers into nested boxes by recursion: layoutLayer handles the outermost
 * modifier still left, asks for the layers inside it, and wraps or adjusts the answer. Padding and
 * frames change the proposal on the way in; the other layers pass it on and take the size that
 * comes back. Modifiers that make no box change a copy of the context instead. Boxes are built
 * around the origin, so whatever depends on the place in the widget is left to finishPlacement.
 */
#include "widget-host/layout/ModifierLayout.h"

#include <algorithm>

#include "widget-host/layout/Layouter.h"
#include "widget-host/layout/Placement.h"

namespace platform::layout {

// Lays out `view` with only its `count` innermost modifiers.
LayoutBox ModifierLayout::layoutLayer(const View& view, std::size_t count, ProposedSize proposal,
                                      const Context& context) {
  if (count == 0) return layouter_.layoutContent(view, proposal, context);
  // The last modifier in the list is the outermost. With padding then background, a count of 2
  // makes the background box first, and its child is the padding box made at count 1.
  const Modifier& modifier = view.modifiers()[count - 1];
  auto inner = [&](const Context& innerContext, ProposedSize innerProposal) {
    return layoutLayer(view, count - 1, innerProposal, innerContext);
  };

  if (const auto* padding = modifier.as<modifier::Padding>()) {
    return layoutPadding(view, count, proposal, context, *padding);
  }
  if (const auto* frame = modifier.as<modifier::Frame>()) {
    // The frame takes its own size whatever was proposed, and negative lengths count as zero. The
    // child may still answer another size: one 120 wide, centred in a frame of 100, starts at -10.
    const Size size{std::max(0.0, frame->width), std::max(0.0, frame->height)};
    LayoutBox child = inner(context, ProposedSize::exactly(size));
    align(child, size, factors(frame->alignment));
    LayoutBox box = makeBox(LayoutBox::Layer::frame, view, size, context);
    box.children.push_back(std::move(child));
    return box;
  }
  if (const auto* background = modifier.as<modifier::Background>()) {
    // The background takes the size of the layer inside it, so adding one never changes the layout
    // around it.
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
    box.shadow = *shadow;
    return box;
  }
  if (modifier.as<modifier::IgnoresSafeArea>()) {
    // This only marks the layer. It cannot grow yet, because its distance to the widget's edges is
    // unknown until the whole tree is placed.
    return wrap(LayoutBox::Layer::ignoresSafeArea, view, inner(context, proposal), context);
  }
  // The rest change only what is in force inside them.
  Context innerContext = context;
  // The change goes into a copy, so it reaches only the layers inside this modifier. No box is
  // made, and the inner box is returned as it is.
  applyEnvironmentModifier(modifier, innerContext);
  return inner(innerContext, proposal);
}

// Runs from the outermost modifier inwards, so when a view sets the font twice, the inner one is
// written last and wins. The widget URL works the other way round, since noteWidgetURL keeps the
// first.
void ModifierLayout::applyEnvironmentModifier(const Modifier& modifier, Context& context) {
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
    // A limit of zero or less becomes one line; an unset limit stays distinct from any number.
    environment.lineLimit = std::max(1, lineLimit->lines);
  } else if (modifier.as<modifier::ButtonStyle>()) {
    environment.plainButtonStyle = true;
  } else if (modifier.as<modifier::GaugeStyle>()) {
    environment.circularCapacityGaugeStyle = true;
  } else if (const auto* fill = modifier.as<modifier::Fill>()) {
    // The fill, resizable and aspectRatio live in the context and not in its environment, so
    // childContext does not hand them on.
    context.fill = fill->style;
  } else if (modifier.as<modifier::Resizable>()) {
    context.resizable = true;
  } else if (const auto* aspectRatio = modifier.as<modifier::AspectRatio>()) {
    context.aspectRatio = *aspectRatio;
  } else if (const auto* url = modifier.as<modifier::WidgetURL>()) {
    // The outermost widgetURL is the one in force for the whole widget.
    layouter_.noteWidgetURL(url->url);
  }
}

LayoutBox ModifierLayout::layoutPadding(const View& view, std::size_t count, ProposedSize proposal,
                                        const Context& context, const modifier::Padding& padding) {
  const double length = padding.length;
  const EdgeSet edges = padding.edges;
  const bool horizontal = edges == EdgeSet::all || edges == EdgeSet::horizontal;
  const bool vertical = edges == EdgeSet::all || edges == EdgeSet::vertical;
  // Each side gets the full length or nothing: horizontal padding of 8 gives leading and trailing
  // 8, top and bottom 0.
  const EdgeInsets insets{
      .top = vertical || edges == EdgeSet::top ? length : 0,
      .leading = horizontal || edges == EdgeSet::leading ? length : 0,
      .bottom = vertical || edges == EdgeSet::bottom ? length : 0,
      .trailing = horizontal || edges == EdgeSet::trailing ? length : 0,
  };
  auto shrink = [](std::optional<double> proposed, double inset) -> std::optional<double> {
    // An unspecified length stays unspecified, since there is nothing to take the insets from. A
    // proposed 10 with 8 on both sides becomes 0, not -6.
    if (!proposed) return std::nullopt;
    return std::max(0.0, *proposed - inset);
  };
  LayoutBox child =
      layoutLayer(view, count - 1,
                  ProposedSize{shrink(proposal.width, insets.leading + insets.trailing),
                               shrink(proposal.height, insets.top + insets.bottom)},
                  context);
  // Frames are not relative to their parent, so the child's whole subtree has to move with it.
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
LayoutBox ModifierLayout::layoutAttached(const View& view, std::size_t count, ProposedSize proposal,
                                         const Context& context, const View& content,
                                         std::optional<Alignment> overlayAlignment) {
  // Must come first, because its size is the size of this box and what an overlay is offered.
  LayoutBox modified = layoutLayer(view, count - 1, proposal, context);
  const Size size = modified.frame.size;
  const bool isOverlay = overlayAlignment.has_value();
  LayoutBox box =
      makeBox(isOverlay ? LayoutBox::Layer::overlay : LayoutBox::Layer::containerBackground, view,
              size, context);
  // The attached view inherits the environment, but not the stack axis, fill or image settings
  // meant for the modified view.
  const Context attachedContext = childContext(context);
  // The container background fills the whole widget; it is moved there once all is placed.
  const Size attachedSize = !isOverlay && layouter_.widgetSize() ? *layouter_.widgetSize() : size;
  LayoutBox attached =
      layouter_.layoutView(content, ProposedSize::exactly(attachedSize), attachedContext);
  if (isOverlay) {
    align(attached, size, factors(*overlayAlignment));
    // The order of the children carries meaning: painting follows it, so the overlay lands on top
    // and the container background underneath. finishPlacement also relies on the background being
    // the first child.
    box.children.push_back(std::move(modified));
    box.children.push_back(std::move(attached));
  } else {
    box.children.push_back(std::move(attached));
    box.children.push_back(std::move(modified));
  }
  return box;
}

}  // namespace platform::layout
