#include "platform/host/TextCut.h"

#include <algorithm>
#include <cmath>

#include "platform/host/FontTable.h"
#include "platform/host/TextMeasurer.h"

namespace platform {
namespace {

// No widget is wider or taller than this (the largest is under 400 points).
constexpr double kLargestExtentPoints = 1000;
// A first guess at a character's advance, as a share of the font size; a
// wrong guess costs one more measurement, never a wrong cut.
constexpr double kGuessedAdvance = 0.25;
// Past this many code points a line is cut even if it measures narrow (zero-width marks).
constexpr std::size_t kMostCodePoints = 1 << 16;

// The first `count` code points of `text`, or nothing when it has no more.
std::optional<std::string_view> codePointPrefix(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) return text.substr(0, i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view cutBeforeShaping(const TextMeasurer& measurer, std::string_view text,
                                  const Font& font, bool italic, std::optional<double> maxWidth,
                                  std::optional<int> maxLines) {
  const double size = pointSize(font);
  if (!(size > 0)) return text;
  const bool wraps = maxWidth && std::isfinite(*maxWidth);
  // Lines are at least as high as the font's size.
  const double heightInLines = std::ceil(kLargestExtentPoints / size);
  const double lines =
      maxLines && *maxLines > 0 ? std::min<double>(*maxLines, heightInLines) : heightInLines;
  // Wrapped: wider than the lines could hold even when wrapping wastes room
  // on each. Unwrapped, each paragraph is one line, and any width past the
  // largest widget's is as good as the whole.
  const double overflowing =
      wraps ? (lines + 1) * std::clamp(*maxWidth, 1.0, kLargestExtentPoints) * 1.5
            : lines * kLargestExtentPoints;
  auto count = static_cast<std::size_t>(std::ceil(overflowing / (size * kGuessedAdvance)));
  for (;;) {
    const auto prefix = codePointPrefix(text, count);
    if (!prefix) return text;
    // More paragraphs than lines: the rest is never shown.
    if (static_cast<double>(std::count(prefix->begin(), prefix->end(), '\n')) >= lines) {
      return *prefix;
    }
    // Measured as one line; a break in it only leaves less room.
    std::string line(*prefix);
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (count >= kMostCodePoints || measurer.lineWidth(line, font, italic) > overflowing) {
      return *prefix;
    }
    count *= 2;
  }
}

}  // namespace platform
