/*
 * Routes each view through the parts of the engine and keeps their answers. layoutView looks for a
 * kept answer, then hands the view to the modifier part, which peels modifiers from the outside in
 * and calls layoutContent when none are left; that picks the stack or primitive routine for the
 * view's kind. Overlays and container backgrounds re-enter at layoutView, so one cache and one
 * widget URL serve the whole recursion.
 */
#include "widget-host/layout/Layouter.h"

#include "platform/foundation/Overloaded.h"

namespace platform::layout {

// The parts receive this object before widgetSize_ and cache_ are constructed, so their
// constructors may keep the reference but must not call through it.
Layouter::Layouter(const TextMeasurer& measurer, std::optional<Size> widgetSize)
    : modifiers_(*this), stacks_(*this), primitives_(*this, measurer), widgetSize_(widgetSize) {}

LayoutBox Layouter::layoutView(const View& view, ProposedSize proposal, const Context& context) {
  // Laying out nested views adds other keys while this reference is held. That is allowed because
  // an unordered_map keeps references to its elements valid when it rehashes.
  auto& entries = cache_[&view.primitive()];
  for (const auto& entry : entries) {
    // Proposal and context must both match exactly, so widths of 100 and 100.5 make two entries. A
    // hit skips noteWidgetURL without losing anything, as the layout that filled the entry has
    // already run it in this pass.
    if (entry.proposal == proposal && entry.context == context) return entry.box;
  }
  LayoutBox box = modifiers_.layoutLayer(view, view.modifiers().size(), proposal, context);
  // The entry holds the view, so its node (the key) is not freed and reused while cached.
  entries.push_back(CacheEntry{view, proposal, context, box});
  return box;
}

LayoutBox Layouter::layoutContent(const View& view, ProposedSize proposal, const Context& context) {
  // There is no catch-all handler, so a new kind of primitive does not compile until it is given a
  // layout here.
  return std::visit(
      Overloaded{
          [&](const primitive::HStack& stack) {
            return stacks_.layoutStack(view, Axis::horizontal, stack.spacing,
                                       StackLayout::crossFactor(stack.alignment), proposal,
                                       context);
          },
          [&](const primitive::VStack& stack) {
            return stacks_.layoutStack(view, Axis::vertical, stack.spacing,
                                       StackLayout::crossFactor(stack.alignment), proposal,
                                       context);
          },
          [&](const primitive::ForEach&) {
            // Laid out as a vertical stack that gives no spacing, with its children halfway
            // across.
            return stacks_.layoutStack(view, Axis::vertical, std::nullopt, 0.5, proposal, context);
          },
          [&](const primitive::ZStack& stack) {
            return stacks_.layoutZStack(view, stack.alignment, proposal, context);
          },
          [&](const primitive::Text& text) {
            // A string is read where it is: a title may be a megabyte long.
            if (const auto* verbatim = std::get_if<std::string>(&text.content)) {
              return primitives_.layoutText(view, *verbatim, proposal, context);
            }
            return primitives_.layoutText(view, text.shownText(), proposal, context);
          },
          [&](const primitive::Label& label) {
            return primitives_.layoutLabel(view, label, proposal, context);
          },
          [&](const primitive::SymbolImage& image) {
            // A symbol is not given the proposal, so the size a parent offers cannot change its
            // answer.
            return primitives_.layoutSymbol(view, image, context);
          },
          [&](const primitive::BitmapImage& image) {
            return primitives_.layoutBitmap(view, image, proposal, context);
          },
          [&](const primitive::Button& button) {
            return primitives_.layoutButton(view, button, proposal, context);
          },
          [&](const primitive::LinearProgress&) {
            return primitives_.layoutProgress(view, false, proposal, context);
          },
          [&](const primitive::TimerProgress&) {
            return primitives_.layoutProgress(view, true, proposal, context);
          },
          [&](const primitive::Gauge&) { return primitives_.layoutGauge(view, proposal, context); },
          [&](const primitive::Spacer&) {
            return primitives_.layoutSpacer(view, proposal, context);
          },
          [&](const primitive::Divider&) {
            return primitives_.layoutDivider(view, proposal, context);
          },
          [&](const primitive::RoundedRectangle&) {
            return primitives_.layoutFilling(view, proposal, context);
          },
          [&](const primitive::Capsule&) {
            return primitives_.layoutFilling(view, proposal, context);
          },
          [&](const primitive::Circle&) {
            return primitives_.layoutFilling(view, proposal, context);
          },
          [&](const primitive::ColorFill&) {
            return primitives_.layoutFilling(view, proposal, context);
          },
          [&](const primitive::LinearGradient&) {
            return primitives_.layoutFilling(view, proposal, context);
          },
      },
      view.primitive());
}

void Layouter::noteWidgetURL(const std::string& url) {
  // Keeping the first URL keeps the outermost because layoutLayer notes a modifier's URL before it
  // lays out what is inside. With URLs on a view and on its overlay's content, the one laid out
  // first stays.
  if (!widgetURL_) widgetURL_ = url;
}

}  // namespace platform::layout
