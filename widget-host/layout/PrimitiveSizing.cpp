/*
 * Turns a proposal into a concrete box for each view that has its own drawing rule: text, symbols,
 * bitmaps, bars, gauges, shapes, spacers and dividers. Lengths come from the text measurer, from
 * the bitmap's pixels or from the proposal itself, and makeBox wraps the result together with what
 * painting will need. Labels are composed from the text and symbol methods here, while button and
 * gauge contents go back through the layouter, so sizing recurses into child views. A parent may
 * ask the same view several times with different proposals, so the methods keep no state between
 * calls.
 */
#include "widget-host/layout/PrimitiveSizing.h"

#include <algorithm>
#include <cmath>

#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/layout/Layouter.h"
#include "widget-host/layout/Placement.h"
#include "widget-host/text/TextBound.h"

namespace platform::layout {
namespace {

// The length a fill-everything view takes along one proposed dimension.
double takeAll(std::optional<double> proposed) {
  // Infinity passes through unchanged, which is how a stack's flexibility pass recognises a view
  // that can grow without end. A negative offer becomes 0.
  return proposed ? std::max(0.0, *proposed) : kShapeIdealLength;
}

}  // namespace

LayoutBox PrimitiveSizing::layoutText(const View& view, std::string_view text,
                                      ProposedSize proposal, const Context& context) {
  const LayoutEnvironment& environment = context.environment;
  std::optional<int> maxLines = environment.lineLimit;
  // A height too short for all lines cuts the text after the lines that fit (at least one).
  const double lineHeight = measurer_.metrics(environment.font).lineHeight;
  // A missing or infinite height sets no cut. Infinity must not reach the cast to int below, nor a
  // zero line height the division.
  if (proposal.height && std::isfinite(*proposal.height) && lineHeight > 0) {
    // The 1e-9 absorbs rounding, so a height meant for three lines that divides to 2.9999999999
    // still gives three. With 20-point lines, a height of 50 fits 2, and a height of 10 gives 0,
    // raised to 1.
    const int fitting =
        std::max(1, static_cast<int>(std::floor(*proposal.height / lineHeight + 1e-9)));
    // The tighter limit wins: a line limit of 2 stays 2 where 3 would fit, and without a limit the
    // fitting count applies.
    maxLines = std::min(maxLines.value_or(fitting), fitting);
  }
  std::optional<double> wrapWidth = proposal.width;
  // An infinite width means the same as none: the text is not wrapped.
  if (wrapWidth && !std::isfinite(*wrapWidth)) wrapWidth.reset();
  // Only the start of a long text can show: the paragraph keeps that much.
  TextParagraph paragraph{.text = std::string(boundedText(text, maxLines)),
                          .font = environment.font,
                          .italic = environment.italic,
                          .wrapWidth = wrapWidth,
                          .maxLines = maxLines};
  const TextLayout layout = measurer_.layout(paragraph);
  LayoutBox box = makeBox(LayoutBox::Layer::content, view, layout.size, context);
  for (const TextLayoutLine& line : layout.lines) {
    box.lines.push_back(TextLine{line.text, line.frame, line.baseline});
  }
  // Moved only now, because the measurer had to read the paragraph first.
  box.paragraph = std::move(paragraph);
  return box;
}

// The label's width is what the symbol and title really take, not what was offered, and the
// proposed height is ignored. An offer narrower than the symbol and gap leaves the title a width
// of 0 rather than a negative one.
LayoutBox PrimitiveSizing::layoutLabel(const View& view, const primitive::Label& label,
                                       ProposedSize proposal, const Context& context) {
  const LocalizedStringKey& titleKey = label.title;

  // One line: the symbol, then the title in what is left of the width.
  Context lineContext = childContext(context);
  lineContext.environment.lineLimit = 1;
  const View symbol = Image::system(label.systemImage);
  // The dereference relies on Image::system making a SymbolImage view. The view is a named local
  // so that the image reference outlives the call.
  LayoutBox icon = layoutSymbol(symbol, *symbol.as<primitive::SymbolImage>(), lineContext);
  const double iconWidth = icon.frame.size.width;
  std::optional<double> titleWidth;
  if (proposal.width) titleWidth = std::max(0.0, *proposal.width - iconWidth - kLabelSpacing);
  LayoutBox text = layoutText(Text(titleKey), titleKey.resolved(),
                              ProposedSize{titleWidth, std::nullopt}, lineContext);
  const Size size{iconWidth + kLabelSpacing + text.frame.size.width,
                  std::max(icon.frame.size.height, text.frame.size.height)};
  // Centres both parts on the taller one: a 20-high symbol beside a 16-high title stays put while
  // the title moves down 2. The offsets count on both boxes still being at the origin.
  translate(icon, 0, (size.height - icon.frame.size.height) / 2);
  translate(text, iconWidth + kLabelSpacing, (size.height - text.frame.size.height) / 2);
  LayoutBox box = makeBox(LayoutBox::Layer::content, view, size, context);
  box.children.push_back(std::move(icon));
  box.children.push_back(std::move(text));
  return box;
}

// Takes no proposal: the size follows the font in the environment, so a symbol scales with the
// text around it.
LayoutBox PrimitiveSizing::layoutSymbol(const View& view, const primitive::SymbolImage& image,
                                        const Context& context) {
  const SymbolLayout symbol = measurer_.symbol(image.systemName, context.environment.font);
  LayoutBox box = makeBox(LayoutBox::Layer::content, view, symbol.size, context);
  box.symbolInk = symbol.ink;
  return box;
}

LayoutBox PrimitiveSizing::layoutBitmap(const View& view, const primitive::BitmapImage& image,
                                        ProposedSize proposal, const Context& context) {
  const Size natural{static_cast<double>(image.pixels().width()),
                     static_cast<double>(image.pixels().height())};
  // Unless made resizable, a bitmap keeps one unit per pixel whatever it is offered.
  if (!context.resizable) return makeBox(LayoutBox::Layer::content, view, natural, context);
  const Size offered{proposal.width.value_or(natural.width),
                     proposal.height.value_or(natural.height)};
  // Without a requested ratio the bitmap stretches to the offer. An infinite offer is also
  // returned as it is, since no ratio can be kept against it.
  if (!context.aspectRatio || !std::isfinite(offered.width) || !std::isfinite(offered.height)) {
    return makeBox(LayoutBox::Layer::content, view, offered, context);
  }
  // Keep the ratio (the given one, else the bitmap's) and fit inside or cover the offer.
  const double naturalRatio = natural.height > 0 ? natural.width / natural.height : 1;
  double ratio = context.aspectRatio->ratio.value_or(naturalRatio);
  // A zero or negative ratio would break the division below, so the bitmap's own replaces it, or 1
  // if that is no use either.
  if (ratio <= 0) ratio = naturalRatio > 0 ? naturalRatio : 1;
  const bool fill = context.aspectRatio->contentMode == ContentMode::fill;
  const double byWidth = offered.width / ratio;  // height when the width is matched
  // For a 200 by 100 offer and ratio 1, matching the width needs a height of 200. Fit rejects that
  // and gives 100 by 100; fill accepts it and gives 200 by 200, overflowing the offered height.
  const bool matchWidth = fill ? byWidth >= offered.height : byWidth <= offered.height;
  const Size size =
      matchWidth ? Size{offered.width, byWidth} : Size{offered.height * ratio, offered.height};
  return makeBox(LayoutBox::Layer::content, view, size, context);
}

LayoutBox PrimitiveSizing::layoutButton(const View& view, const primitive::Button& button,
                                        ProposedSize proposal, const Context& context) {
  Context labelContext = context;
  labelContext.environment.buttonIntent = button.intent;
  // The size starts empty and is taken from the first child below, so a button without a label
  // stays at zero size.
  LayoutBox box = makeBox(LayoutBox::Layer::content, view, {}, labelContext);
  if (!view.children().empty()) {
    box.children.push_back(layouter_.layoutView(view.children().front(), proposal, labelContext));
    box.frame.size = box.children.front().frame.size;
  }
  return box;
}

// Only a finite width is taken; a missing or infinite one gives 0. The offered height plays no
// part, as the track and label fix it.
LayoutBox PrimitiveSizing::layoutProgress(const View& view, bool live, ProposedSize proposal,
                                          const Context& context) {
  const double width =
      proposal.width && std::isfinite(*proposal.width) ? std::max(0.0, *proposal.width) : 0;
  // A live bar keeps a line of caption2 under its track for the current-value label.
  const double labelHeight = live ? measurer_.metrics(Font::caption2()).lineHeight : 0;
  const double height = kProgressTrackHeight + (live ? kProgressLabelGap + labelHeight : 0);
  LayoutBox box = makeBox(LayoutBox::Layer::content, view, Size{width, height}, context);
  // Track, gap and label add up to exactly the height computed above, so a change to one must be
  // made in both places.
  box.track = Rect{{0, 0}, {width, kProgressTrackHeight}};
  if (live)
    box.valueLabel = Rect{{0, kProgressTrackHeight + kProgressLabelGap}, {width, labelHeight}};
  return box;
}

LayoutBox PrimitiveSizing::layoutGauge(const View& view, ProposedSize proposal,
                                       const Context& context) {
  if (!context.environment.circularCapacityGaugeStyle) {
    // Without the circular style a gauge is a linear bar like a static ProgressView.
    return layoutProgress(view, false, proposal, context);
  }
  auto finite = [](std::optional<double> value) { return value && std::isfinite(*value); };
  // The gauge is square, so the shorter finite side decides: 60 by 40 gives 40, and a width of 50
  // with no height gives 50. The ideal side remains only when neither is finite.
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
    // Offered no size, the label takes its ideal one and may be larger than the gauge; it is
    // centred either way.
    LayoutBox label =
        layouter_.layoutView(view.children().front(), ProposedSize::unspecified(), labelContext);
    align(label, box.frame.size, factors(Alignment::center));
    box.children.push_back(std::move(label));
  }
  return box;
}

LayoutBox PrimitiveSizing::layoutFilling(const View& view, ProposedSize proposal,
                                         const Context& context) {
  LayoutBox box = makeBox(LayoutBox::Layer::content, view,
                          Size{takeAll(proposal.width), takeAll(proposal.height)}, context);
  box.fill = context.fill;
  return box;
}

LayoutBox PrimitiveSizing::layoutSpacer(const View& view, ProposedSize proposal,
                                        const Context& context) {
  // This size survives only outside a stack. Along a stack the cross length is 0, so a spacer
  // never makes the stack thicker, and a missing main length gives 0 rather than the ideal length.
  Size size{takeAll(proposal.width), takeAll(proposal.height)};
  if (context.stackAxis == Axis::horizontal) size = {proposal.width.value_or(0), 0};
  if (context.stackAxis == Axis::vertical) size = {0, proposal.height.value_or(0)};
  return makeBox(LayoutBox::Layer::content, view, size, context);
}

LayoutBox PrimitiveSizing::layoutDivider(const View& view, ProposedSize proposal,
                                         const Context& context) {
  // The line runs across its stack: 1 wide in a horizontal one, 1 high in a vertical one or
  // outside any stack. A missing length gives 0.
  const Size size = context.stackAxis == Axis::horizontal ? Size{1, proposal.height.value_or(0)}
                                                          : Size{proposal.width.value_or(0), 1};
  return makeBox(LayoutBox::Layer::content, view, size, context);
}

}  // namespace platform::layout
