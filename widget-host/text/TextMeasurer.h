#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/LayoutDirection.h"
#include "platform/toolkit/Styles.h"
#include "widget-host/geometry/Rect.h"

namespace platform {

// The vertical measures of a font, in points.
struct FontMetrics {
  double lineHeight = 0;
  double ascent = 0;
  double capHeight = 0;
  bool operator==(const FontMetrics&) const = default;
};

// One paragraph of text as it is shaped: measuring and drawing both take this
// request, so what is drawn is what was measured.
struct TextParagraph {
  std::string text;
  Font font = Font::body();
  bool italic = false;
  // Lines wrap at word boundaries within this width; none: one line per hard break.
  std::optional<double> wrapWidth;
  // Past this many lines the last one ends with "…".
  std::optional<int> maxLines;
  // Lines align to the leading edge: the left one, or the right one right to left.
  LayoutDirection layoutDirection = LayoutDirection::leftToRight;
  bool operator==(const TextParagraph&) const = default;
};

// One laid-out line: the characters shown (with "…" when cut), its box and
// baseline in the text's own box.
struct TextLayoutLine {
  std::string text;
  Rect frame;
  double baseline = 0;
  bool operator==(const TextLayoutLine&) const = default;
};

// A paragraph broken into lines, and the box they fill.
struct TextLayout {
  std::vector<TextLayoutLine> lines;
  Size size;
  bool operator==(const TextLayout&) const = default;
};

// Where a system symbol sits in its box: the box is as high as a line of its
// font, and the ink is centred on the font's cap height, as text beside it.
struct SymbolLayout {
  Size size;
  Rect ink;
  bool operator==(const SymbolLayout&) const = default;
};

// The end mark of a cut text (U+2026).
inline constexpr std::string_view kEllipsis = "\u2026";

// Measures text and symbols in a font.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // Breaks a paragraph into lines within its width and line limit.
  virtual TextLayout layout(const TextParagraph& paragraph) const = 0;
  // The line height, ascent and cap height of a font.
  virtual FontMetrics metrics(const Font& font) const = 0;
  // The box and ink of a system symbol drawn in a font.
  virtual SymbolLayout symbol(std::string_view systemName, const Font& font) const = 0;
};

// A measurer for tests: every character (code point) is 0.6 × the point
// size wide; lines are 1.2 × the point size high with the ascent at 0.9 × and
// the cap height at 0.7 ×; a symbol's ink is a square of the point size.
class FixedWidthTextMeasurer : public TextMeasurer {
 public:
  TextLayout layout(const TextParagraph& paragraph) const override;
  FontMetrics metrics(const Font& font) const override;
  SymbolLayout symbol(std::string_view systemName, const Font& font) const override;
};

}  // namespace platform
