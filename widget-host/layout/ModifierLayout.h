#pragma once

#include <cstddef>
#include <optional>

#include "widget-host/layout/LayoutContext.h"
#include "widget-host/layout/ProposedSize.h"

namespace platform::layout {

class Layouter;

// The modifiers of a view, outermost first: the layers they make (padding,
// frame, background, overlay, clip, shadow, container background, safe
// area) and what the others put in force for what they modify.
class ModifierLayout {
 public:
  explicit ModifierLayout(Layouter& layouter) : layouter_(layouter) {}

  // Lays out `view` with only its `count` innermost modifiers.
  LayoutBox layoutLayer(const View& view, std::size_t count, ProposedSize proposal,
                        const Context& context);

 private:
  void applyEnvironmentModifier(const Modifier& modifier, Context& context);
  LayoutBox layoutPadding(const View& view, std::size_t count, ProposedSize proposal,
                          const Context& context, const modifier::Padding& padding);
  // Overlay and container background: a view laid out against the modified one.
  LayoutBox layoutAttached(const View& view, std::size_t count, ProposedSize proposal,
                           const Context& context, const View& content,
                           std::optional<Alignment> overlayAlignment);

  Layouter& layouter_;
};

}  // namespace platform::layout
