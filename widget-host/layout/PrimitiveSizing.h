#pragma once

#include <string>
#include <string_view>

#include "widget-host/layout/LayoutContext.h"
#include "widget-host/layout/ProposedSize.h"
#include "widget-host/text/TextMeasurer.h"

namespace platform::layout {

class Layouter;

// The size each primitive answers to a proposal, and what it keeps for
// painting: text lines, a symbol's ink, a bar's track and label.
class PrimitiveSizing {
 public:
  PrimitiveSizing(Layouter& layouter, const TextMeasurer& measurer)
      : layouter_(layouter), measurer_(measurer) {}

  LayoutBox layoutText(const View& view, std::string_view text, ProposedSize proposal,
                       const Context& context);
  LayoutBox layoutLabel(const View& view, const primitive::Label& label, ProposedSize proposal,
                        const Context& context);
  LayoutBox layoutSymbol(const View& view, const primitive::SymbolImage& image,
                         const Context& context);
  LayoutBox layoutBitmap(const View& view, const primitive::BitmapImage& image,
                         ProposedSize proposal, const Context& context);
  LayoutBox layoutButton(const View& view, const primitive::Button& button, ProposedSize proposal,
                         const Context& context);
  LayoutBox layoutProgress(const View& view, bool live, ProposedSize proposal,
                           const Context& context);
  LayoutBox layoutGauge(const View& view, ProposedSize proposal, const Context& context);
  // Along its stack's axis only; outside a stack it takes what it is given.
  LayoutBox layoutSpacer(const View& view, ProposedSize proposal, const Context& context);
  LayoutBox layoutDivider(const View& view, ProposedSize proposal, const Context& context);
  // Shapes, colours and gradients take what they are given.
  LayoutBox layoutFilling(const View& view, ProposedSize proposal, const Context& context);

 private:
  Layouter& layouter_;
  const TextMeasurer& measurer_;
};

}  // namespace platform::layout
