/*
 * Encodes and decodes small objects with JSONEncoder and JSONDecoder and checks the exact text,
 * the values and the errors. Encoding takes a value and a callback that fills a
 * KeyedEncodingContainer; decoding takes bytes and a callback that builds the result from a
 * KeyedDecodingContainer. What cannot be written or read surfaces as EncodingError or
 * DecodingError thrown out of encode or decode.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/JSONEncoder.h"
#include "platform/foundation/JSONError.h"

namespace platform {
namespace {

struct Sample {
  std::string name;
  double value;
};

// The keys go in out of alphabetical order, "zulu" before "alpha" and "b" before "a", so a writer
// that sorted them would fail the text comparison.
Data encodeSample(double value, const std::optional<std::string>& note) {
  return JSONEncoder().encode(value, [&](double number, KeyedEncodingContainer& container) {
    container.encode("zulu", "last letter");
    container.encode("alpha", number);
    container.encode("flag", true);
    // A date is written as its bare number of seconds since the reference date, here 12.5, not as
    // ISO 8601 text.
    container.encode("when", Date(12.5));
    container.encodeIfPresent("note", note);
    std::vector<KeyedEncodingContainer> items(1);
    items[0].encode("b", "x");
    items[0].encode("a", false);
    container.encodeObjects("items", std::move(items));
  });
}

TEST(JSONCodingTest, WriterKeepsEncodingOrderAndLeavesAbsentOptionalsOut) {
  EXPECT_EQ(encodeSample(1.5, std::nullopt).toString(),
            R"({"zulu":"last letter","alpha":1.5,"flag":true,"when":12.5,)"
            R"("items":[{"b":"x","a":false}]})");
  EXPECT_EQ(encodeSample(1.5, "n").toString(),
            R"({"zulu":"last letter","alpha":1.5,"flag":true,"when":12.5,"note":"n",)"
            R"("items":[{"b":"x","a":false}]})");
}

TEST(JSONCodingTest, WriterRefusesWhatJSONCannotHold) {
  // JSON has no notation for NaN or the infinities, so the writer must throw instead of putting
  // out text that no reader accepts.
  for (const double value :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(value);
    EXPECT_THROW(encodeSample(value, std::nullopt), EncodingError);
  }
  // The byte 0xFF never occurs in UTF-8. The number 0 is valid, which leaves the note as the only
  // cause of the exception.
  EXPECT_THROW(encodeSample(0, std::string("\xFF")), EncodingError);
}

// Both keys are required: a missing key or a value of another type throws from the callback, and
// the exception passes through decode to the caller.
Sample decodeSample(std::string_view text) {
  return JSONDecoder().decode(Data::fromString(text), [](const KeyedDecodingContainer& container) {
    return Sample{container.decodeString("name"), container.decodeDouble("value")};
  });
}

TEST(JSONCodingTest, ReaderTakesAnyNumberForADoubleAndNothingElse) {
  EXPECT_EQ(decodeSample(R"({"name":"n","value":3})").value, 3.0);
  EXPECT_EQ(decodeSample(R"({"value":-2.5e1,"extra":[1],"name":"n"})").value, -25.0);
  // The largest unsigned 64-bit integer has no exact double. The parsed number and the literal
  // both round to 2^64, so they compare equal.
  EXPECT_EQ(decodeSample(R"({"name":"n","value":18446744073709551615})").value,
            18446744073709551615.0);
  // Nothing is converted: a boolean, a string or null is no double, 5 is no name, and the top
  // level must be an object.
  for (const char* text : {R"({"name":"n","value":true})", R"({"name":"n","value":"3"})",
                           R"({"name":"n","value":null})", R"({"name":"n"})",
                           R"({"name":5,"value":1})", R"([{"name":"n","value":1}])", "3"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(decodeSample(text), DecodingError);
  }
}

TEST(JSONCodingTest, ReaderKeepsBooleansApartFromNumbersAndReadsNullAsAbsent) {
  const auto decode = [](std::string_view text) {
    return JSONDecoder().decode(Data::fromString(text), [](const KeyedDecodingContainer& c) {
      return std::make_pair(c.decodeBool("flag"), c.decodeStringIfPresent("note"));
    });
  };
  // A null and a missing key both give nullopt, but a value of another type, such as the 5 below,
  // throws instead of counting as absent.
  EXPECT_EQ(decode(R"({"flag":false,"note":null})"),
            std::make_pair(false, std::optional<std::string>()));
  EXPECT_EQ(decode(R"({"flag":true})"), std::make_pair(true, std::optional<std::string>()));
  EXPECT_EQ(decode(R"({"flag":true,"note":"x"})"),
            std::make_pair(true, std::optional<std::string>("x")));
  EXPECT_THROW(decode(R"({"flag":1})"), DecodingError);
  EXPECT_THROW(decode(R"({"flag":true,"note":5})"), DecodingError);
}

TEST(JSONCodingTest, ReaderNeedsEveryArrayElementToBeAnObject) {
  const auto decode = [](std::string_view text) {
    return JSONDecoder().decode(Data::fromString(text), [](const KeyedDecodingContainer& c) {
      std::vector<std::string> names;
      for (const auto& item : c.decodeObjects("items")) names.push_back(item.decodeString("n"));
      return names;
    });
  };
  EXPECT_EQ(decode(R"({"items":[{"n":"a"},{"n":"b","x":0}]})"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(decode(R"({"items":[]})"), std::vector<std::string>{});
  // A lone object is not taken as an array of one. In the last text {} is a valid element, and it
  // is the missing "n" that throws.
  EXPECT_THROW(decode(R"({"items":[{"n":"a"},3]})"), DecodingError);
  EXPECT_THROW(decode(R"({"items":{"n":"a"}})"), DecodingError);
  EXPECT_THROW(decode(R"({"items":[{"n":"a"},{}]})"), DecodingError);
}

}  // namespace
}  // namespace platform
