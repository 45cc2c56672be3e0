#include "platform/foundation/JSONParser.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"

// parseJSONText reads the text itself, straight into nlohmann's document:
// nlohmann's own lexer copies every byte one at a time into two buffers, which
// made it most of the cost of loading a long queue; this one copies a string's
// plain run at once. It keeps nlohmann's number types (an integer without
// sign is unsigned, with one signed, anything else or too large a double),
// and the platform reader's rules: the first of duplicate keys wins (a repeated
// value must still be valid), invalid UTF-8, a lone surrogate escape, a number
// beyond a double and nesting past kMaximumJSONDepth fail. What it accepts
// and refuses is what nlohmann 3.11 accepts and refuses, so a record other
// writers stored for the earlier reader still loads: a leading UTF-8 byte
// order mark is passed over, and a NUL byte ends the text.
// The ordered reader, which view archives and protocol messages need, builds
// on nlohmann's SAX events; it reads our own peers' messages, and refuses a
// NUL byte instead.

namespace platform {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Reading the clock at every event would cost more than the parse itself.
constexpr std::size_t kEventsBetweenDeadlineChecks = 4096;

using OrderedMembers = nlohmann::ordered_json::object_t::Container;

OrderedMembers& membersOf(nlohmann::ordered_json& object) {
  return object.get_ref<nlohmann::ordered_json::object_t&>();
}

// nlohmann's ordered object finds a key by linear search, so filling one key by
// key is quadratic. This index finds a key among an object's members in
// logarithmic time; it holds their positions, which stay put as members are
// appended, and compares keys (not hashes, which can be made to collide).
class OrderedMemberIndex {
 public:
  explicit OrderedMemberIndex(const OrderedMembers& members) : positions_(ByKey{&members}) {}
  bool contains(std::string_view key) const { return positions_.find(key) != positions_.end(); }
  void add(std::size_t position) { positions_.insert(position); }

 private:
  struct ByKey {
    using is_transparent = void;
    const OrderedMembers* members;
    std::string_view at(std::size_t position) const { return (*members)[position].first; }
    bool operator()(std::size_t a, std::size_t b) const { return at(a) < at(b); }
    bool operator()(std::size_t a, std::string_view b) const { return at(a) < b; }
    bool operator()(std::string_view a, std::size_t b) const { return a < at(b); }
  };
  std::set<std::size_t, ByKey> positions_;
};

template <typename Json>
void release(Json& value) noexcept {
  if (!value.is_structured()) return;
  // Children first, so each container is empty when it is freed and nlohmann's
  // destructor has nothing to put on its work list. Depth is bounded by the parser.
  for (Json& child : value) release(child);
  value.clear();
}

using Document = nlohmann::json;

// Frees a container left half built by an error without allocating (see release).
struct ReleaseOnThrow {
  Document& value;
  int exceptions = std::uncaught_exceptions();
  ~ReleaseOnThrow() {
    if (std::uncaught_exceptions() > exceptions) release(value);
  }
};

class Parser {
 public:
  explicit Parser(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  Document document() {
    skipSpace();
    Document value = parseValue(0);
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

  Document parseValue(std::size_t depth) {
    switch (peek()) {
      case '{':
        return parseObject(depth + 1);
      case '[':
        return parseArray(depth + 1);
      case '"': {
        std::string text;
        parseString(text);
        return Document(std::move(text));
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
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      fail("invalid literal");
    }
    p_ += word.size();
  }

  void checkDepth(std::size_t depth) const {
    if (depth > kMaximumJSONDepth) fail("nesting deeper than " + std::to_string(kMaximumJSONDepth));
  }

  Document parseObject(std::size_t depth) {
    checkDepth(depth);
    ++p_;
    Document object = Document::object();
    ReleaseOnThrow guard{object};
    auto& members = object.get_ref<Document::object_t&>();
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
      Document value = parseValue(depth);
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

  Document parseArray(std::size_t depth) {
    checkDepth(depth);
    ++p_;
    Document array = Document::array();
    ReleaseOnThrow guard{array};
    auto& items = array.get_ref<Document::array_t&>();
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
      case '"':
        out.push_back('"');
        return;
      case '\\':
        out.push_back('\\');
        return;
      case '/':
        out.push_back('/');
        return;
      case 'b':
        out.push_back('\b');
        return;
      case 'f':
        out.push_back('\f');
        return;
      case 'n':
        out.push_back('\n');
        return;
      case 'r':
        out.push_back('\r');
        return;
      case 't':
        out.push_back('\t');
        return;
      case 'u':
        break;
      default:
        --p_;
        fail("invalid escape");
    }
    unsigned codePoint = hex4();
    if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) fail("a low surrogate without its high one");
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
        fail("a high surrogate without its low one");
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

  Document parseNumber() {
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
        if (error == std::errc() && end == p_) return Document(value);
      } else {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(start, p_, value);
        if (error == std::errc() && end == p_) return Document(value);
      }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(start, p_, value);
    if (error == std::errc::result_out_of_range) {
      // Too small rounds to zero, as a reader of doubles does; too large fails.
      if (magnitudeIsLarge(start, p_)) fail("a number beyond a double");
      return Document(negative ? -0.0 : 0.0);
    }
    if (error != std::errc() || end != p_) fail("invalid number");
    return Document(value);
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

// Builds the document from nlohmann's SAX events. Its own DOM parser keeps
// the last of duplicate keys; the platform's reader keeps the first, so a
// repeated key's value is parsed (it must still be valid) and dropped.
template <typename Json>
class FirstKeyWinsBuilder {
 public:
  explicit FirstKeyWinsBuilder(std::optional<Deadline> deadline) : deadline_(deadline) {}
  // Whatever was built when parsing stopped, by error or by an exception.
  ~FirstKeyWinsBuilder() { release(root_); }
  FirstKeyWinsBuilder(const FirstKeyWinsBuilder&) = delete;
  FirstKeyWinsBuilder& operator=(const FirstKeyWinsBuilder&) = delete;

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(typename Json::number_integer_t value) { return add(value); }
  bool number_unsigned(typename Json::number_unsigned_t value) { return add(value); }
  bool number_float(typename Json::number_float_t value, const typename Json::string_t&) {
    return add(value);
  }
  bool string(typename Json::string_t& value) { return add(std::move(value)); }
  // Only binary formats produce these; JSON text never does.
  bool binary(typename Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(typename Json::string_t& name) {
    if (!withinDeadline()) return false;
    if (skippedDepth_ > 0) return true;
    if (holds(open_.back(), name)) {
      skipNextValue_ = true;
    } else {
      pendingKey_ = std::move(name);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = error.what();
    return false;
  }

  Json takeDocument() { return std::move(root_); }
  const std::string& error() const { return error_; }
  bool timedOut() const { return timedOut_; }

 private:
  static constexpr bool kOrdered = std::is_same_v<Json, nlohmann::ordered_json>;

  // An open container; an ordered object also has its members indexed.
  struct Open {
    Json* container;
    std::optional<OrderedMemberIndex> index;
  };

  static bool holds(const Open& open, const std::string& key) {
    if constexpr (kOrdered) {
      return open.index && open.index->contains(key);
    } else {
      return open.container->contains(key);
    }
  }

  bool withinDeadline() {
    if (!deadline_ || ++events_ % kEventsBetweenDeadlineChecks != 0) return true;
    timedOut_ = std::chrono::steady_clock::now() >= *deadline_;
    if (timedOut_) error_ = "the deadline passed before the text was read";
    return !timedOut_;
  }

  bool add(Json value) {
    if (!withinDeadline()) return false;
    if (skippedDepth_ > 0) return true;
    if (skipNextValue_) {
      skipNextValue_ = false;
      return true;
    }
    insert(std::move(value));
    return true;
  }

  bool open(Json container) {
    if (!withinDeadline()) return false;
    if (++depth_ > kMaximumJSONDepth) {
      error_ = "nesting deeper than " + std::to_string(kMaximumJSONDepth);
      return false;
    }
    if (skippedDepth_ > 0 || skipNextValue_) {
      skipNextValue_ = false;
      ++skippedDepth_;
      return true;
    }
    Json* opened = insert(std::move(container));
    open_.push_back(Open{opened, std::nullopt});
    if constexpr (kOrdered) {
      if (opened->is_object()) open_.back().index.emplace(membersOf(*opened));
    }
    return true;
  }

  bool close() {
    --depth_;
    if (skippedDepth_ > 0) {
      --skippedDepth_;
    } else {
      open_.pop_back();
    }
    return true;
  }

  // Pointers into the tree stay valid: a container only grows while it is the
  // innermost open one, so the members of every outer one stay where they are.
  Json* insert(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& parent = open_.back();
    if (parent.container->is_array()) {
      parent.container->push_back(std::move(value));
      return &parent.container->back();
    }
    if constexpr (kOrdered) {
      // Appended directly: the key is known to be new, and ordered_map's own
      // insertion would search for it again.
      auto& members = membersOf(*parent.container);
      members.emplace_back(std::move(pendingKey_), std::move(value));
      parent.index->add(members.size() - 1);
      return &members.back().second;
    } else {
      Json& slot = (*parent.container)[pendingKey_];
      slot = std::move(value);
      return &slot;
    }
  }

  Json root_;
  std::vector<Open> open_;
  std::string pendingKey_;
  std::size_t depth_ = 0;
  // Open containers inside a dropped duplicate value.
  std::size_t skippedDepth_ = 0;
  bool skipNextValue_ = false;
  std::optional<Deadline> deadline_;
  std::size_t events_ = 0;
  bool timedOut_ = false;
  std::string error_;
};

// The text as nlohmann's lexer reads it: after a leading UTF-8 byte order
// mark, and up to the first NUL byte, where it ends even inside an explicit
// range ("[1]\0x" reads as [1]; a string cut by a NUL is unterminated).
std::string_view asNlohmannReads(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text.substr(0, text.find('\0'));
}

template <typename Json>
Json parse(std::string_view text, std::optional<Deadline> deadline) {
  // A peer's message never holds a raw NUL: nlohmann would end it there.
  if (text.find('\0') != std::string_view::npos) throw DecodingError("raw NUL byte in JSON text");
  FirstKeyWinsBuilder<Json> builder(deadline);
  // Numbers beyond a double (1e400) and invalid UTF-8 fail inside nlohmann.
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    if (builder.timedOut()) throw DecodingTimedOut(builder.error());
    throw DecodingError("invalid JSON: " + builder.error());
  }
  return builder.takeDocument();
}

}  // namespace

nlohmann::json parseJSONText(std::string_view text) {
  // Without a NUL byte in what is read, the reader can use 0 as its end mark.
  return Parser(asNlohmannReads(text)).document();
}

nlohmann::ordered_json parseOrderedJSONText(std::string_view text,
                                            std::optional<Deadline> deadline) {
  return parse<nlohmann::ordered_json>(text, deadline);
}

void releaseJSON(nlohmann::json& document) noexcept { release(document); }
void releaseJSON(nlohmann::ordered_json& document) noexcept { release(document); }

}  // namespace platform
