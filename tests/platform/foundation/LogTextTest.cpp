/*
 * Checks two ways of turning arbitrary bytes into one printable log line. quotedForLog runs
 * through a table of inputs, byte limits and exact results, then takes a 60 MB text; it quotes,
 * escapes and cuts. printableInLog shares the escapes but adds no quotes.
 */
#include "platform/foundation/LogText.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LogText, QuotesABoundedPrefixWithControlsBidiAndBrokenBytesEscaped) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string quoted;
  };
  // With a limit of 5, the third two-byte é would be split, so 4 bytes are kept, while the size
  // given is still the full 6.
  const std::vector<Row> rows{
      {"plain text and other scripts", "Ünïcode 東京 مرحبا 🎵", 200, "\"Ünïcode 東京 مرحبا 🎵\""},
      {"a terminal escape and a bell", "\x1b[31mRed\a", 200, "\"\\x1b[31mRed\\x07\""},
      {"a forged line", "ok\nmpris-bridge: published \"x\"", 200,
       "\"ok\\nmpris-bridge: published \\\"x\\\"\""},
      {"C1 control sequence introducer", "a\u009b31mb", 200, "\"a\\u009b31mb\""},
      {"a right-to-left override and an isolate", "gpj.\u202eexe\u2067", 200,
       "\"gpj.\\u202eexe\\u2067\""},
      {"DEL, a backslash, a line separator", std::string("\x7f\\\u2028"), 200,
       "\"\\x7f\\\\\\u2028\""},
      {"bytes that are no UTF-8", "a\xff\xc3(\xed\xa0\x80", 200, "\"a\\xff\\xc3(\\xed\\xa0\\x80\""},
      {"cut at a character, with the size", "ééé", 5, "\"éé…\" (6 bytes)"},
      {"cut within a broken byte run", "ab\xff\xff\xff", 3, "\"ab\\xff…\" (5 bytes)"},
      {"empty", "", 200, "\"\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quotedForLog(row.text, row.maxBytes), row.quoted);
  }
  // A 60 MB address becomes a line of a few hundred bytes.
  const std::string huge = "data:image/png;base64," + std::string(60'000'000, 'A');
  const std::string line = quotedForLog(huge);
  // Two quotes, three bytes of ellipsis and 17 for the size note make 22, which fits in the 32
  // allowed.
  EXPECT_LT(line.size(), kMaxQuotedLogBytes + 32);
  EXPECT_NE(line.find("(60000022 bytes)"), std::string::npos) << line;
}

TEST(LogText, PrintsACutTextWithTheSameEscapesUnquoted) {
  // Quotes stay bare here, but a backslash is still doubled, so a literal \x1b in the text cannot
  // be taken for an escaped control byte.
  EXPECT_EQ(printableInLog("say \"hi\"\x1b[2J\u202e\\"), "say \"hi\"\\x1b[2J\\u202e\\\\");
  EXPECT_EQ(printableInLog(std::string(300, 'a')), std::string(300, 'a'));
}

}  // namespace
}  // namespace platform
