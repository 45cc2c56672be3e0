#pragma once

// What the layout engine's parts pass along besides a proposal, and the boxes
// they make: shared by the stacks, the modifiers and the sizing of primitives.

#include <optional>

#include "platform/toolkit/View.h"
#include "widget-host/geometry/Size.h"
#include "widget-host/layout/LayoutTree.h"
#include "widget-host/text/TextBound.h"

namespace platform::layout {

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
  bool operator==(const Context&) const = default;
};

// A child's context: the environment in force and nothing of the parent's own modifiers.
inline Context childContext(const Context& parent, std::optional<Axis> stackAxis = std::nullopt) {
  Context context;
  context.environment = parent.environment;
  context.stackAxis = stackAxis;
  return context;
}

// What a content box keeps of its view: the primitive, with a verbatim text
// cut to what any line can show (as its paragraph is), and for a bitmap how it
// meets its frame.
inline void resolveContent(LayoutBox& box, const View& view) {
  const auto* text = view.as<primitive::Text>();
  const auto* verbatim = text ? std::get_if<std::string>(&text->content) : nullptr;
  box.content = verbatim ? primitive::Text{std::string(boundedText(*verbatim, std::nullopt))}
                         : view.primitive();
  if (!view.as<primitive::BitmapImage>()) return;
  for (const Modifier& modifier : view.modifiers()) {
    if (const auto* aspectRatio = modifier.as<modifier::AspectRatio>()) {
      box.contentMode = aspectRatio->contentMode;
    }
  }
}

// A box of one layer of a view, at the origin.
inline LayoutBox makeBox(LayoutBox::Layer layer, const View& view, Size size,
                         const Context& context) {
  LayoutBox box;
  box.layer = layer;
  if (layer == LayoutBox::Layer::content) resolveContent(box, view);
  box.frame = Rect{{0, 0}, size};
  box.environment = context.environment;
  return box;
}

// A box around its one inner layer, the same size.
inline LayoutBox wrap(LayoutBox::Layer layer, const View& view, LayoutBox inner,
                      const Context& context) {
  LayoutBox box = makeBox(layer, view, inner.frame.size, context);
  box.children.push_back(std::move(inner));
  return box;
}

}  // namespace platform::layout
