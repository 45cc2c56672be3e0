/*
 * Holds parseJSONText and parseOrderedJSONText to the same view of what is valid JSON and compares
 * the values read with those of nlohmann's parser. The conformance, rejection and depth tests get
 * one verdict for both readers from accepts. The conformance tests walk a folder of documents and
 * skip when it is absent, while the others carry their own texts. Duplicate keys and the ordered
 * reader's deadline have tests of their own.
 */
#include "platform/foundation/JSONParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

using namespace std::string_literals;

// Whether the reader accepts `text`; the ordered reader must agree.
bool accepts(std::string_view text) {
  // Only DecodingError counts as a refusal. Any other exception leaves accepts and fails the test,
  // so a crash of another kind cannot pass for a rejected text.
  const auto reads = [&](const auto& parse) {
    try {
      parse(text);
      return true;
    } catch (const DecodingError&) {
      return false;
    }
  };
  const bool accepted = reads([](std::string_view t) { return parseJSONText(t); });
  EXPECT_EQ(reads([](std::string_view t) { return parseOrderedJSONText(t); }), accepted);
  return accepted;
}

TEST(JSONParserTest, AcceptsEveryValidAndRejectsEveryInvalidConformanceDocument) {
  const auto corpora = testsupport::corporaDirectory();
  if (!corpora) GTEST_SKIP() << "conformance corpora not found beside the checkout";
  const auto folder = std::filesystem::path(*corpora) / "JSONTestSuite" / "test_parsing";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The file name carries the verdict: y_ must be accepted and n_ must be refused.
    const bool mustAccept = name.starts_with("y_");
    if (!mustAccept && !name.starts_with("n_")) continue;  // i_: either answer is fine
    SCOPED_TRACE(name);
    EXPECT_EQ(accepts(testsupport::readFile(entry.path().string())), mustAccept);
    ++checked;
  }
  // Without this count an empty or partly filled folder would pass with little or nothing tested.
  EXPECT_GT(checked, 250);
}

TEST(JSONParserTest, ReadsEveryValidConformanceDocumentAsNlohmannDoes) {
  // The same values and the same number types (dump tells 1 from 1.0).
  const auto corpora = testsupport::corporaDirectory();
  if (!corpora) GTEST_SKIP() << "conformance corpora not found beside the checkout";
  const auto folder = std::filesystem::path(*corpora) / "JSONTestSuite" / "test_parsing";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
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

TEST(JSONParserTest, RejectsWhatNlohmannAloneWouldLetThrough) {
  // The text is a std::string, with the s suffix on the NUL rows, because a plain C string would
  // end at the first NUL and lose the bytes under test.
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"text after a NUL byte", "[1]\0x"s},
      {"NUL byte inside a string", "[\"a\0b\"]"s},
      {"number beyond a double", "[1e400]"},
      {"integer beyond a double", "[1" + std::string(400, '0') + "]"},
      {"invalid UTF-8 in a string", "[\"\xC3\x28\"]"},
      {"UTF-8 encoded surrogate", "[\"\xED\xA0\x80\"]"},
      {"nesting deeper than the bound",
       std::string(kMaximumJSONDepth + 1, '[') + std::string(kMaximumJSONDepth + 1, ']')},
      {"nesting deeper than the bound inside a duplicate",
       "{\"a\":1,\"a\":" + std::string(kMaximumJSONDepth, '[') +
           std::string(kMaximumJSONDepth, ']') + "}"},
      {"invalid value inside a duplicate", "{\"a\":1,\"a\":[tru]}"},
  };
  // Both nesting rows go one level too deep. In the duplicate the object is the first level, so
  // kMaximumJSONDepth arrays inside it exceed the bound. The value of a duplicate key is dropped
  // from the result, yet it must still be valid.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(accepts(row.text));
  }
}

TEST(JSONParserTest, AcceptsNestingUpToTheBound) {
  // With the row one level deeper above, this fixes the bound exactly: kMaximumJSONDepth levels
  // pass and one more fails.
  const auto text = std::string(kMaximumJSONDepth, '[') + std::string(kMaximumJSONDepth, ']');
  EXPECT_TRUE(accepts(text));
}

TEST(JSONParserTest, KeepsTheFirstOfDuplicateKeysAtEveryLevel) {
  // The second "a" is dropped with all that is nested in it, although its type differs from the
  // first one's.
  const auto document = parseJSONText(
      R"({"a":1,"b":{"c":"first","c":"second"},"a":{"deep":[{"a":3}]},"list":[{"x":1,"x":2}]})");
  EXPECT_EQ(document, nlohmann::json::parse(R"({"a":1,"b":{"c":"first"},"list":[{"x":1}]})"));
}

TEST(JSONParserTest, TheOrderedReaderKeepsTheTextsOrderAndTheFirstOfDuplicateKeys) {
  const auto document = parseOrderedJSONText(
      R"({"z":1,"b":{"y":"first","c":2,"y":"second"},"z":{"deep":[{"a":3}]},"a":[{"x":1,"x":2}]})");
  // Comparing the dumped text makes the order count: the later "z" and "y" neither replace the
  // first value nor move the key.
  EXPECT_EQ(document.dump(), R"({"z":1,"b":{"y":"first","c":2},"a":[{"x":1}]})");
}

TEST(JSONParserTest, TheOrderedReaderStopsOnceItsDeadlinePasses) {
  // A long text leaves room for a reader that looks at the clock only now and then.
  std::string text = "[";
  for (int i = 0; i < 100'000; ++i) text += i == 0 ? "{\"k\":0}" : ",{\"k\":0}";
  text += "]";
  const auto now = std::chrono::steady_clock::now();
  // The deadline is a point on the steady clock, not a duration. One already past must throw, and
  // one an hour ahead must let all 100,000 elements through.
  EXPECT_THROW(parseOrderedJSONText(text, now - std::chrono::seconds(1)), DecodingTimedOut);
  EXPECT_EQ(parseOrderedJSONText(text, now + std::chrono::hours(1)).size(), 100'000u);
}

}  // namespace
}  // namespace platform
