#include "platform/foundation/JSONParser.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"

// A strict reader of JSON text (RFC 8259) straight into nlohmann's document.
// nlohmann's own lexer copies every byte one at a time into two buffers, which
// made it most of the cost of loading a long queue; this one copies a string's
// plain run at once. It keeps nlohmann's number types (an integer without
// sign is unsigned, with one signed, anything else or too large a double),
// and the platform reader's rules: the first of duplicate keys wins (a repeated
// value must still be valid), invalid UTF-8, a lone surrogate escape, a raw
// NUL byte, a number beyond a double and nesting past kMaximumJSONDepth fail.

namespace platform {
namespace {

using Json = nlohmann::json;

class Parser {
 public:
  explicit Parser(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  Json document() {
    skipSpace();
    Json value = parseValue(0);
    skipSpace();
    if (p_ != end_) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw DecodingError("invalid JSON: " + what + " at byte " + std::to_string(p_ - begin_));
  }

  // The byte at the cursor; 0 at the end (the text holds no NUL byte).
  char peek() const { return p_ < end_ ? *p_ : '\0'; }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void expect(char c, const char* what) {
    if (peek() != c) fail(std::string("expected ") + what);
    ++p_;
  }

  Json parseValue(std::size_t depth) {
    switch (peek()) {
      case '{':
        return parseObject(depth + 1);
      case '[':
        return parseArray(depth + 1);
      case '"': {
        std::string text;
        parseString(text);
        return Json(std::move(text));
      }
      case 't':
        literal("true");
        return true;
      case 'f':
        literal("false");
        return false;
      case 'n':
        literal("null");
        return nullptr;
      default:
        return parseNumber();
    }
  }

  void literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
      fail("invalid literal");
    }
    p_ += word.size();
  }

  void checkDepth(std::size_t depth) const {
    if (depth > kMaximumJSONDepth) fail("nesting deeper than " + std::to_string(kMaximumJSONDepth));
  }

  Json parseObject(std::size_t depth) {
    checkDepth(depth);
    ++p_;
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    skipSpace();
    if (peek() == '}') {
      ++p_;
      return object;
    }
    for (;;) {
      if (peek() != '"') fail("expected a key");
      std::string key;
      parseString(key);
      skipSpace();
      expect(':', "':'");
      skipSpace();
      Json value = parseValue(depth);
      // emplace keeps an existing member: the first of duplicate keys wins.
      members.emplace(std::move(key), std::move(value));
      skipSpace();
      if (peek() == ',') {
        ++p_;
        skipSpace();
        continue;
      }
      expect('}', "',' or '}'");
      return object;
    }
  }

  Json parseArray(std::size_t depth) {
    checkDepth(depth);
    ++p_;
    Json array = Json::array();
    auto& items = array.get_ref<Json::array_t&>();
    skipSpace();
    if (peek() == ']') {
      ++p_;
      return array;
    }
    for (;;) {
      items.push_back(parseValue(depth));
      skipSpace();
      if (peek() == ',') {
        ++p_;
        skipSpace();
        continue;
      }
      expect(']', "',' or ']'");
      return array;
    }
  }

  static bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

  // The length of the well-formed UTF-8 sequence at p_ (lead byte 0x80 or more), or 0.
  std::size_t utf8Length() const {
    const auto at = [this](std::ptrdiff_t i) {
      return p_ + i < end_ ? static_cast<unsigned char>(p_[i]) : 0u;
    };
    const unsigned lead = at(0);
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned second = at(1);
      const bool ok = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                      : lead == 0xED ? second >= 0x80 && second <= 0x9F
                                     : continuation(second);
      return ok && continuation(at(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned second = at(1);
      const bool ok = lead == 0xF0   ? second >= 0x90 && second <= 0xBF
                      : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                     : continuation(second);
      return ok && continuation(at(2)) && continuation(at(3)) ? 4 : 0;
    }
    return 0;
  }

  unsigned hex4() {
    if (end_ - p_ < 4) fail("short \\u escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        fail("invalid \\u escape");
      }
    }
    return value;
  }

  static void appendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
      out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
      out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
      out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
  }

  void parseEscape(std::string& out) {
    ++p_;  // the backslash
    const char c = peek();
    ++p_;
    switch (c) {
      case '"': out.push_back('"'); return;
      case '\\': out.push_back('\\'); return;
      case '/': out.push_back('/'); return;
      case 'b': out.push_back('\b'); return;
      case 'f': out.push_back('\f'); return;
      case 'n': out.push_back('\n'); return;
      case 'r': out.push_back('\r'); return;
      case 't': out.push_back('\t'); return;
      case 'u': break;
      default: --p_; fail("invalid escape");
    }
    unsigned codePoint = hex4();
    if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) fail("a low surrogate without its high one");
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail("a high surrogate without its low one");
      p_ += 2;
      const unsigned low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without its low one");
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, codePoint);
  }

  void parseString(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
      const char* run = p_;
      while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++p_;
      }
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) fail("unterminated string");
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c == '\\') {
        parseEscape(out);
      } else if (c >= 0x80) {
        const std::size_t length = utf8Length();
        if (length == 0) fail("invalid UTF-8");
        out.append(p_, length);
        p_ += length;
      } else {
        fail("a control character in a string");
      }
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  Json parseNumber() {
    const char* start = p_;
    const bool negative = peek() == '-';
    if (negative) ++p_;
    if (peek() == '0') {
      ++p_;
    } else if (digit(peek())) {
      while (digit(peek())) ++p_;
    } else {
      fail("invalid value");
    }
    bool integral = true;
    if (peek() == '.') {
      integral = false;
      ++p_;
      if (!digit(peek())) fail("a digit after '.'");
      while (digit(peek())) ++p_;
    }
    if (peek() == 'e' || peek() == 'E') {
      integral = false;
      ++p_;
      if (peek() == '+' || peek() == '-') ++p_;
      if (!digit(peek())) fail("a digit in the exponent");
      while (digit(peek())) ++p_;
    }
    if (integral) {
      if (negative) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(start, p_, value);
        if (error == std::errc() && end == p_) return Json(value);
      } else {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(start, p_, value);
        if (error == std::errc() && end == p_) return Json(value);
      }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(start, p_, value);
    if (error == std::errc::result_out_of_range) {
      // Too small rounds to zero, as a reader of doubles does; too large fails.
      if (magnitudeIsLarge(start, p_)) fail("a number beyond a double");
      return Json(negative ? -0.0 : 0.0);
    }
    if (error != std::errc() || end != p_) fail("invalid number");
    return Json(value);
  }

  // Whether a number that does not fit a double is far above 1 (else far below).
  static bool magnitudeIsLarge(const char* p, const char* end) {
    if (*p == '-') ++p;
    long long exponent = 0;  // the power of ten of the first significant digit
    bool seen = false;
    for (; p < end && (digit(*p) || *p == '.'); ++p) {
      if (*p == '.') {
        long long position = 0;
        for (++p; p < end && digit(*p); ++p) {
          if (seen) continue;
          --position;
          if (*p != '0') {
            seen = true;
            exponent = position;
          }
        }
        break;
      }
      if (!seen && *p == '0') continue;
      if (!seen) {
        seen = true;
        exponent = -1;
      }
      ++exponent;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      const bool negativeExponent = *p == '-';
      if (*p == '+' || *p == '-') ++p;
      long long value = 0;
      for (; p < end && digit(*p); ++p) value = std::min(value * 10 + (*p - '0'), 1'000'000'000LL);
      exponent += negativeExponent ? -value : value;
    }
    return exponent > 0;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

}  // namespace

nlohmann::json parseJSONText(std::string_view text) {
  // JSON text never holds a raw NUL; refusing it also lets the reader use 0 as its end mark.
  if (text.find('\0') != std::string_view::npos) throw DecodingError("raw NUL byte in JSON text");
  return Parser(text).document();
}

}  // namespace platform
