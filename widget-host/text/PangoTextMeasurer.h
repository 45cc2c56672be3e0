#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <pango/pango.h>

#include "widget-host/text/TextMeasurer.h"

namespace platform {

// A new Pango description of a font in the text families (with their
// fallbacks), sized so that one Pango device unit is one point (the caller frees it).
PangoFontDescription* createTextFontDescription(const Font& font, bool italic);

// The one text engine: the measurer and the canvas both set their Pango
// contexts up with this and shape with shapeParagraph, so they agree.
// Unhinted outlines, unrounded metrics and glyph positions: the same widths at every scale.
void configureTextContext(PangoContext* context);
// How a long paragraph that is cut to a line limit is shaped: from a prefix
// that holds what shows (as the engine does), or whole (what that prefix must
// equal; for checking it).
enum class CutTextShaping { fromVisiblePrefix, whole };
// Shapes a paragraph into a layout of a configured context: plain text (never
// markup), its base direction taken from the text, wrapped and cut as asked.
void shapeParagraph(PangoLayout* layout, const TextParagraph& paragraph,
                    CutTextShaping shaping = CutTextShaping::fromVisiblePrefix);
// Moves each ellipsis of a shaped layout against the letter it follows: the
// engine widens an ellipsis to fill its line and keeps the blank before it,
// which right to left shows as a hole between the text and the ellipsis.
// Only glyphs move; lines and boxes stay. shapeParagraph does it; a caller
// that changes the layout afterwards (its alignment) does it again.
void tightenEllipses(PangoLayout* layout);
// The lines and box of a layout that shapeParagraph shaped, as the measurer gives them.
TextLayout shapedTextLayout(PangoLayout* layout);
// Where the box of a shaped paragraph starts in its layout's coordinates, in
// points: right-to-left lines sit at the right of the wrap width.
double paragraphOriginX(PangoLayout* layout);
// The ink box of glyphs of the symbol font at `sizePoints`, in the layout's
// coordinates (a configured context).
PangoRectangle symbolInkExtents(PangoLayout* layout, std::string_view glyphs, double sizePoints);

// Measures with Pango, as the canvas draws.
class PangoTextMeasurer : public TextMeasurer {
 public:
  PangoTextMeasurer();
  ~PangoTextMeasurer() override;
  PangoTextMeasurer(const PangoTextMeasurer&) = delete;
  PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

  TextLayout layout(const TextParagraph& paragraph) const override;
  FontMetrics metrics(const Font& font) const override;
  SymbolLayout symbol(std::string_view systemName, const Font& font) const override;

 private:
  SymbolLayout measureSymbol(std::string_view systemName, const Font& font) const;

  PangoContext* context_;
  PangoLayout* layout_;
  // Stacks measure the same texts at the same widths again and again; Pango is the slow part.
  mutable std::unordered_map<std::string, TextLayout> layouts_;
  mutable std::size_t cachedTextBytes_ = 0;
  mutable std::unordered_map<std::string, FontMetrics> metrics_;
  mutable std::unordered_map<std::string, SymbolLayout> symbols_;
};

}  // namespace platform
