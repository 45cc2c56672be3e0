/*
 * Checks that withinBidiNesting() removes directional controls that open beyond the nesting bound,
 * along with the ends that belong to them, and leaves other text and unmatched ends as they were.
 */
#include "widget-host/text/BidiNesting.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

std::string times(int count, std::string_view piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Embeddings and overrides are both closed by kPdf, while the isolate kFsi below is closed by
// kPdi.
constexpr std::string_view kLre = "\u202A", kPdf = "\u202C", kLro = "\u202D";
constexpr std::string_view kFsi = "\u2068", kPdi = "\u2069";

TEST(BidiNestingTest, DropsWhatOpensPastTheBoundAndWhatClosesIt) {
  // The counts in the rows are worked out for 60, so another bound has to stop the test here.
  ASSERT_EQ(kMaxBidiNesting, 60);
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string nested = times(60, kLre) + "x" + times(60, kPdf);
  // In the overrides row, 59 rounds leave 59 overrides open, each isolate having briefly made 60.
  // Round 60 opens the last override and loses its isolate; the other 40 rounds lose both, which
  // leaves 1 + 40 = 41 bare letters. In the next row the isolate and 59 embeddings make 60, and
  // its end closes them all, so 60 of the following 70 fit.
  const Row rows[] = {
      {"no controls", "Lanterns שלום 2024", "Lanterns שלום 2024"},
      {"nested to the bound", nested, nested},
      {"nested past it", times(62, kLre) + "x" + times(62, kPdf), nested},
      {"ends that close nothing", times(5, kPdf) + "a" + times(5, kPdi),
       times(5, kPdf) + "a" + times(5, kPdi)},
      // Each override stays open; past the bound the isolates go with their ends.
      {"overrides around closed isolates",
       times(100, std::string(kLro) + std::string(kFsi) + "ה" + std::string(kPdi)),
       times(59, std::string(kLro) + std::string(kFsi) + "ה" + std::string(kPdi)) +
           std::string(kLro) + times(41, "ה")},
      {"an isolate's end closes the embeddings within it",
       std::string(kFsi) + times(70, kLre) + std::string(kPdi) + times(70, kLre),
       std::string(kFsi) + times(59, kLre) + std::string(kPdi) + times(60, kLre)},
      {"an embedding's end does not close an isolate",
       times(70, std::string(kFsi) + std::string(kPdf)),
       times(60, std::string(kFsi) + std::string(kPdf)) + times(10, kPdf)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(withinBidiNesting(row.text), row.expected);
  }
}

}  // namespace
}  // namespace platform
