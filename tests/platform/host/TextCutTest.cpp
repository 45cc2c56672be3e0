#include "platform/host/TextCut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/host/TextMeasurer.h"

namespace platform {
namespace {

// The fixed-width measurer, noting the longest text it was asked to measure.
class RecordingMeasurer : public FixedWidthTextMeasurer {
 public:
  double lineWidth(std::string_view text, const Font& font, bool italic) const override {
    longest = std::max(longest, text.size());
    return FixedWidthTextMeasurer::lineWidth(text, font, italic);
  }
  mutable std::size_t longest = 0;
};

std::string repeated(std::string_view piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

TEST(TextCutTest, AHugeTextLaysOutAsItsBeginningWouldWithoutBeingMeasuredWhole) {
  const Font font = Font::system(10);
  struct Case {
    const char* what;
    std::string piece;
    std::optional<double> width;
    std::optional<int> lines;
  };
  const Case cases[] = {
      {"one line", "Lanterns Over Tidewater ", 338, 1},
      {"two narrow lines", "Lanterns Over Tidewater ", 60, 2},
      {"no line limit, wrapped", "word ", 60, std::nullopt},
      {"unbounded width", "Lanterns Over Tidewater ", std::nullopt, 1},
      {"one long word", "x", 100, 2},
      {"many paragraphs", "a\n", 60, 3},
      {"multibyte characters", "\u00e9\u6f22", 60, 2},
  };
  constexpr std::size_t kHuge = 1 << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string huge = repeated(c.piece, kHuge);
    RecordingMeasurer measurer;
    const TextLayout whole = measurer.layout(huge, font, false, c.width, c.lines);
    EXPECT_LT(measurer.longest, 20'000u);
    // What a cut text shows: the same lines, ellipsis included, as a text
    // merely long enough to overflow them.
    const TextLayout beginning =
        measurer.layout(huge.substr(0, 60'000), font, false, c.width, c.lines);
    EXPECT_EQ(whole, beginning);
  }
}

TEST(TextCutTest, ShortTextsAndZeroWidthMarksAreBounded) {
  const Font font = Font::system(10);
  const FixedWidthTextMeasurer measurer;
  EXPECT_EQ(cutBeforeShaping(measurer, "short", font, false, 60, 1), "short");
  EXPECT_EQ(cutBeforeShaping(measurer, "", font, false, std::nullopt, std::nullopt), "");
  // Marks that take no width still end somewhere: a text is never kept whole past a bound.
  class ZeroWidth : public FixedWidthTextMeasurer {
   public:
    double lineWidth(std::string_view, const Font&, bool) const override { return 0; }
  };
  const std::string marks = repeated("\u0301", 1 << 20);
  const auto cut = cutBeforeShaping(ZeroWidth(), marks, font, false, 60, 1);
  EXPECT_LT(cut.size(), marks.size());
  EXPECT_EQ(cut.size() % 2, 0u);
}

}  // namespace
}  // namespace platform
