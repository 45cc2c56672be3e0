/*
 * Checks two JSON readers, parseJSONText and parseOrderedJSONText, using nlohmann's parser and
 * handwritten tables as references. Small helpers turn the outcome of a reading into a bool, so
 * whether a text is accepted is tested apart from what values it gives. The conformance tests walk
 * a folder of sample documents and are skipped when it is absent, while the others carry their own
 * input.
 */
#include "platform/foundation/JSONParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

using namespace std::string_literals;

// Whether `parse` accepts `text`.
bool reads(std::string_view text, const std::function<void(std::string_view)>& parse) {
  // Only DecodingError counts as a refusal. Any other exception passes through and fails the test
  // that called.
  try {
    parse(text);
    return true;
  } catch (const DecodingError&) {
    return false;
  }
}

bool accepts(std::string_view text) {
  return reads(text, [](std::string_view t) { parseJSONText(t); });
}
bool acceptsOrdered(std::string_view text) {
  return reads(text, [](std::string_view t) { parseOrderedJSONText(t); });
}
// The earlier record reader, the oracle here: nlohmann 3.11 over the same bytes.
bool nlohmannAccepts(std::string_view text) {
  try {
    // Called this way, parse throws on bad input, so a refusal normally arrives through the catch
    // below. The iterator pair carries the length, so a NUL byte does not shorten the text before
    // the parser sees it.
    return !nlohmann::json::parse(text.begin(), text.end()).is_discarded();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// Empty both when there are no corpora and when they lack this suite, so callers need a single
// check before they skip.
std::optional<std::filesystem::path> conformanceFolder() {
  const auto corpora = testsupport::corporaDirectory();
  if (!corpora) return std::nullopt;
  const auto folder = std::filesystem::path(*corpora) / "JSONTestSuite" / "test_parsing";
  if (!std::filesystem::is_directory(folder)) return std::nullopt;
  return folder;
}

TEST(JSONParserTest, AcceptsAndRefusesEveryConformanceDocumentAsNlohmannDoes) {
  // The valid, the invalid and the implementation-defined documents alike: a
  // record other writers stored for the earlier reader still loads.
  const auto folder = conformanceFolder();
  if (!folder) GTEST_SKIP() << "conformance corpora not found beside the checkout";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::string text = testsupport::readFile(entry.path().string());
    EXPECT_EQ(accepts(text), nlohmannAccepts(text));
    ++checked;
  }
  // Guards against an empty or partial folder, with which the loop would pass having compared
  // little or nothing.
  EXPECT_GT(checked, 300);
}

TEST(JSONParserTest, TheOrderedReaderAcceptsEveryValidAndRefusesEveryInvalidDocument) {
  const auto folder = conformanceFolder();
  if (!folder) GTEST_SKIP() << "conformance corpora not found beside the checkout";
  for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
    const std::string name = entry.path().filename().string();
    // The suite puts the verdict in the file name: y_ documents must be accepted and n_ documents
    // refused.
    const bool mustAccept = name.starts_with("y_");
    if (!mustAccept && !name.starts_with("n_")) continue;  // i_: either answer is fine
    SCOPED_TRACE(name);
    EXPECT_EQ(acceptsOrdered(testsupport::readFile(entry.path().string())), mustAccept);
  }
}

TEST(JSONParserTest, ReadsEveryValidConformanceDocumentAsNlohmannDoes) {
  // The same values and the same number types (dump tells 1 from 1.0).
  const auto folder = conformanceFolder();
  if (!folder) GTEST_SKIP() << "conformance corpora not found beside the checkout";
  for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
    const std::string name = entry.path().filename().string();
    // Duplicate keys are read differently on purpose; huge exponents round either way.
    if (!name.starts_with("y_") || name.find("duplicate") != std::string::npos) continue;
    SCOPED_TRACE(name);
    const std::string text = testsupport::readFile(entry.path().string());
    EXPECT_EQ(parseJSONText(text).dump(), nlohmann::json::parse(text).dump());
  }
  for (const char* text :
       {"[0, -0, 1, -1, 18446744073709551615, 18446744073709551616, "
        "-9223372036854775808, -9223372036854775809, 1.5, 1e2, 1E-2, 123e-10000000]",
        R"({"a":"\u00e9\ud83c\udfb5\n\/","b":[true,false,null],"c":{}})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseJSONText(text).dump(), nlohmann::json::parse(text).dump());
  }
}

TEST(JSONParserTest, WhereTheReadersCouldDifferTheyAgree) {
  // Each row: what the record reader does, and what nlohmann does. They
  // differ only on nesting past the bound, which keeps hostile input from
  // exhausting the stack.
  const struct {
    const char* name;
    // A std::string, because some rows contain NUL bytes. Those literals need the s suffix:
    // without it the conversion would stop at the first NUL and the row would test a shorter text.
    std::string text;
    bool accepted;
    bool byNlohmann;
  } rows[] = {
      {"byte order mark first", "\xEF\xBB\xBF{\"a\":1}", true, true},
      {"byte order mark cut short", "\xEF\xBB{}", false, false},
      {"byte order mark after space", " \xEF\xBB\xBF{}", false, false},
      {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{}", false, false},
      {"text after a NUL byte", "[1]\0x"s, true, true},
      {"record ending in a NUL byte", "{\"a\":1}\0"s, true, true},
      {"NUL byte inside a string", "[\"a\0b\"]"s, false, false},
      {"NUL byte before anything", "\0[1]"s, false, false},
      {"number beyond a double", "[1e400]", false, false},
      {"integer beyond a double", "[1" + std::string(400, '0') + "]", false, false},
      {"invalid UTF-8 in a string", "[\"\xC3\x28\"]", false, false},
      {"UTF-8 encoded surrogate", "[\"\xED\xA0\x80\"]", false, false},
      {"lone surrogate escape", R"(["\ud800"])", false, false},
      {"invalid value inside a duplicate", "{\"a\":1,\"a\":[tru]}", false, false},
      {"nesting deeper than the bound",
       std::string(kMaximumJSONDepth + 1, '[') + std::string(kMaximumJSONDepth + 1, ']'), false,
       true},
      {"nesting deeper than the bound inside a duplicate",
       "{\"a\":1,\"a\":" + std::string(kMaximumJSONDepth, '[') +
           std::string(kMaximumJSONDepth, ']') + "}",
       false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Both verdicts are checked against the table, so a change in nlohmann's behaviour shows up as
    // well as one in the record reader.
    EXPECT_EQ(accepts(row.text), row.accepted);
    EXPECT_EQ(nlohmannAccepts(row.text), row.byNlohmann);
  }
  // The ordered reader reads peers' messages, which never hold a NUL byte.
  EXPECT_FALSE(acceptsOrdered("[1]\0x"s));
}

// The accepted side of the limit. One more array is refused in the table above, and so is this
// same nesting as a member's value, since the enclosing object adds a level.
TEST(JSONParserTest, AcceptsNestingUpToTheBound) {
  const auto text = std::string(kMaximumJSONDepth, '[') + std::string(kMaximumJSONDepth, ']');
  EXPECT_TRUE(accepts(text));
}

// The second "a" disappears with everything inside it, "c" stays "first", and the object within
// the list keeps x as 1. The order of keys plays no part in this comparison.
TEST(JSONParserTest, KeepsTheFirstOfDuplicateKeysAtEveryLevel) {
  const auto document = parseJSONText(
      R"({"a":1,"b":{"c":"first","c":"second"},"a":{"deep":[{"a":3}]},"list":[{"x":1,"x":2}]})");
  EXPECT_EQ(document, nlohmann::json::parse(R"({"a":1,"b":{"c":"first"},"list":[{"x":1}]})"));
}

TEST(JSONParserTest, TheOrderedReaderKeepsTheTextsOrderAndTheFirstOfDuplicateKeys) {
  const auto document = parseOrderedJSONText(
      R"({"z":1,"b":{"y":"first","c":2,"y":"second"},"z":{"deep":[{"a":3}]},"a":[{"x":1,"x":2}]})");
  // Comparing the dumped text makes the order count: z, b, a as written, not sorted. A dropped
  // duplicate does not move its key, so z stays in front.
  EXPECT_EQ(document.dump(), R"({"z":1,"b":{"y":"first","c":2},"a":[{"x":1}]})");
}

TEST(JSONParserTest, TheOrderedReaderStopsOnceItsDeadlinePasses) {
  std::string text = "[";
  // Only the first element goes without a leading comma, which keeps the array valid.
  for (int i = 0; i < 100'000; ++i) text += i == 0 ? "{\"k\":0}" : ",{\"k\":0}";
  text += "]";
  const auto now = std::chrono::steady_clock::now();
  // The deadline is already a second past when reading starts. The same text is read whole with an
  // hour to spare, so the exception comes from the deadline and not from the document.
  EXPECT_THROW(parseOrderedJSONText(text, now - std::chrono::seconds(1)), DecodingTimedOut);
  EXPECT_EQ(parseOrderedJSONText(text, now + std::chrono::hours(1)).size(), 100'000u);
}

}  // namespace
}  // namespace platform
