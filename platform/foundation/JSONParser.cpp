#include "platform/foundation/JSONParser.h"

#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"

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

template <typename Json>
Json parse(std::string_view text, std::optional<Deadline> deadline) {
  // NOTE: nlohmann's lexer ends the input at a NUL byte even inside an explicit
  // range, so "[1]\0x" would read as [1]. JSON text never holds a raw NUL.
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
  return parse<nlohmann::json>(text, std::nullopt);
}

nlohmann::ordered_json parseOrderedJSONText(std::string_view text,
                                            std::optional<Deadline> deadline) {
  return parse<nlohmann::ordered_json>(text, deadline);
}

void releaseJSON(nlohmann::json& document) noexcept { release(document); }
void releaseJSON(nlohmann::ordered_json& document) noexcept { release(document); }

}  // namespace platform
