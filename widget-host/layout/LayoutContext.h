#pragma once

// What the layout engine's parts pass along besides a proposal, and the boxes
// they make: shared by the stacks, the modifiers and the sizing of primitives.

#include <optional>

#include "platform/toolkit/View.h"
#include "widget-host/geometry/Size.h"
#include "widget-host/layout/LayoutTree.h"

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

// A box of one layer of a view, at the origin.
inline LayoutBox makeBox(LayoutBox::Layer layer, const View& view, Size size,
                         const Context& context) {
  LayoutBox box;
  box.layer = layer;
  box.view = view;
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
