#include "widget-host/text/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "widget-host/text/FontTable.h"
#include "widget-host/text/TextBound.h"

namespace platform {
namespace {

// Byte offsets of every code point boundary of a UTF-8 string, 0 and size included.
std::vector<std::size_t> codePointBoundaries(std::string_view text) {
  std::vector<std::size_t> boundaries;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) boundaries.push_back(i);
  }
  boundaries.push_back(text.size());
  return boundaries;
}

std::string_view trimTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A line of the wrapped text and where it starts in the whole text.
struct WrappedLine {
  std::string text;
  std::size_t start;
};

// The fixed-width fake's width of one unwrapped line.
double fixedLineWidth(std::string_view text, const Font& font) {
  const double codePoints = static_cast<double>(codePointBoundaries(text).size() - 1);
  // Integer steps first, so that whole characters give whole widths at whole sizes.
  return codePoints * pointSize(font) * 3 / 5;
}

// Greedy word wrapping for the fixed-width fake.
class Wrapper {
 public:
  Wrapper(const Font& font, std::optional<double> maxWidth, std::size_t lineCap)
      : font_(font), maxWidth_(maxWidth), lineCap_(lineCap) {}

  // Wrapping stops once past the line limit: the rest is cut, however long it is.
  bool full(const std::vector<WrappedLine>& lines) const { return lines.size() > lineCap_; }

  bool fits(std::string_view text) const {
    return !maxWidth_ || fixedLineWidth(text, font_) <= *maxWidth_;
  }

  // Greedy word wrapping of one paragraph starting at `offset` of the whole text.
  void wrapParagraph(std::string_view paragraph, std::size_t offset,
                     std::vector<WrappedLine>& out) const {
    const std::size_t linesBefore = out.size();
    bool lineOpen = false;
    std::size_t lineStart = 0;
    std::size_t lineEnd = 0;
    auto emit = [&](std::size_t start, std::size_t end) {
      out.push_back({std::string(paragraph.substr(start, end - start)), offset + start});
    };
    std::size_t position = 0;
    while (!full(out)) {
      std::size_t wordStart = paragraph.find_first_not_of(' ', position);
      if (wordStart == std::string_view::npos) break;
      const std::size_t wordEnd = std::min(paragraph.find(' ', wordStart), paragraph.size());
      position = wordEnd;
      if (lineOpen) {
        if (fits(paragraph.substr(lineStart, wordEnd - lineStart))) {
          lineEnd = wordEnd;
          continue;
        }
        emit(lineStart, lineEnd);
        lineOpen = false;
      }
      // A word too long for a line is broken between characters.
      while (wordStart < wordEnd && !full(out) &&
             !fits(paragraph.substr(wordStart, wordEnd - wordStart))) {
        const std::size_t length =
            longestFittingPrefix(paragraph.substr(wordStart, wordEnd - wordStart));
        emit(wordStart, wordStart + length);
        wordStart += length;
      }
      if (wordStart < wordEnd) {
        lineOpen = true;
        lineStart = wordStart;
        lineEnd = wordEnd;
      }
    }
    if (lineOpen) emit(lineStart, lineEnd);
    if (out.size() == linesBefore) emit(0, 0);
  }

  // The longest prefix of `text` that fits with "…" after it (at least one code point).
  std::string truncated(std::string_view text) const {
    text = trimTrailingSpaces(boundedText(text, 1));
    const auto boundaries = codePointBoundaries(text);
    std::size_t low = 0;  // index into boundaries: prefixes that fit
    std::size_t high = boundaries.size() - 1;
    while (low < high) {
      const std::size_t middle = (low + high + 1) / 2;
      std::string candidate(trimTrailingSpaces(text.substr(0, boundaries[middle])));
      candidate += kEllipsis;
      if (fits(candidate)) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    std::string result(trimTrailingSpaces(text.substr(0, boundaries[low])));
    return result + std::string(kEllipsis);
  }

 private:
  // Bytes of the longest prefix that fits, at least one code point so wrapping advances.
  std::size_t longestFittingPrefix(std::string_view word) const {
    const auto boundaries = codePointBoundaries(word);
    std::size_t count = 1;
    while (count + 1 < boundaries.size() && fits(word.substr(0, boundaries[count + 1]))) ++count;
    return boundaries[count];
  }

  const Font& font_;
  std::optional<double> maxWidth_;
  std::size_t lineCap_;
};

}  // namespace

TextLayout FixedWidthTextMeasurer::layout(const TextParagraph& paragraph) const {
  std::optional<double> maxWidth = paragraph.wrapWidth;
  if (maxWidth && !std::isfinite(*maxWidth)) maxWidth.reset();
  if (maxWidth) maxWidth = std::max(0.0, *maxWidth);
  const std::optional<int> maxLines = paragraph.maxLines;
  const std::size_t limit = maxLines && *maxLines > 0 ? static_cast<std::size_t>(*maxLines)
                                                      : std::numeric_limits<std::size_t>::max() - 1;
  const Wrapper wrapper(paragraph.font, maxWidth, limit);
  const std::string_view text = paragraph.text;

  // 1. Hard breaks split paragraphs; each is wrapped at word boundaries.
  std::vector<WrappedLine> wrapped;
  std::size_t paragraphStart = 0;
  while (!wrapper.full(wrapped)) {
    const std::size_t newline = text.find('\n', paragraphStart);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    wrapper.wrapParagraph(text.substr(paragraphStart, end - paragraphStart), paragraphStart,
                          wrapped);
    if (newline == std::string_view::npos) break;
    paragraphStart = newline + 1;
  }

  // 2. Past the line limit, the last allowed line takes the rest of the text, cut with "…".
  if (wrapped.size() > limit) {
    std::string rest(text.substr(wrapped[limit - 1].start));
    std::replace(rest.begin(), rest.end(), '\n', ' ');
    wrapped.resize(limit);
    wrapped.back().text = wrapper.truncated(rest);
  }

  // 3. Measure what is shown, line under line.
  const FontMetrics fontMetrics = metrics(paragraph.font);
  TextLayout result;
  for (const auto& line : wrapped) {
    const std::string shown(trimTrailingSpaces(line.text));
    const double top = fontMetrics.lineHeight * static_cast<double>(result.lines.size());
    const double width = fixedLineWidth(shown, paragraph.font);
    result.lines.push_back(
        {shown, Rect{{0, top}, {width, fontMetrics.lineHeight}}, top + fontMetrics.ascent});
    result.size.width = std::max(result.size.width, width);
  }
  result.size.height = fontMetrics.lineHeight * static_cast<double>(result.lines.size());
  return result;
}

FontMetrics FixedWidthTextMeasurer::metrics(const Font& font) const {
  const double size = pointSize(font);
  return FontMetrics{
      .lineHeight = size * 6 / 5, .ascent = size * 9 / 10, .capHeight = size * 7 / 10};
}

SymbolLayout FixedWidthTextMeasurer::symbol(std::string_view /*systemName*/,
                                            const Font& font) const {
  const FontMetrics fontMetrics = metrics(font);
  const double side = pointSize(font);
  const double centre = fontMetrics.ascent - fontMetrics.capHeight / 2;
  return SymbolLayout{.size = {side, fontMetrics.lineHeight},
                      .ink = Rect{{0, centre - side / 2}, {side, side}}};
}

}  // namespace platform
