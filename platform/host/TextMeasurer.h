#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/Styles.h"

namespace platform {

// The vertical measures of a font, in points.
struct FontMetrics {
  double lineHeight = 0;
  double ascent = 0;
  bool operator==(const FontMetrics&) const = default;
};

// A text broken into lines: each line's characters and width.
struct TextLayout {
  std::vector<std::string> lines;
  std::vector<double> lineWidths;
  double width = 0;  // the widest line
  FontMetrics metrics;
  bool operator==(const TextLayout&) const = default;
};

// The end mark of a cut text (U+2026).
inline constexpr std::string_view kEllipsis = "\u2026";

// Measures text in a font. Wrapping is shared: implementations give widths
// of single lines and the font's vertical metrics.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The advance width of one unwrapped line.
  virtual double lineWidth(std::string_view text, const Font& font, bool italic) const = 0;
  // The line height and ascent of a font.
  virtual FontMetrics metrics(const Font& font) const = 0;

  // Wraps at word boundaries within maxWidth (none: one line per paragraph)
  // and ends the last allowed line with "…" when text is left over.
  TextLayout layout(std::string_view text, const Font& font, bool italic,
                    std::optional<double> maxWidth, std::optional<int> maxLines) const;
};

// A measurer for tests: every character (code point) is 0.6 × the point
// size wide; lines are 1.2 × the point size high with the ascent at 0.9 ×.
class FixedWidthTextMeasurer : public TextMeasurer {
 public:
  double lineWidth(std::string_view text, const Font& font, bool italic) const override;
  FontMetrics metrics(const Font& font) const override;
};

}  // namespace platform
