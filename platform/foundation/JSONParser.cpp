#include "platform/foundation/JSONParser.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSONError.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// Builds the document from nlohmann's SAX events. Its own DOM parser keeps
// the last of duplicate keys; the platform's reader keeps the first, so a
// repeated key's value is parsed (it must still be valid) and dropped.
class FirstKeyWinsBuilder {
 public:
  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Json::number_integer_t value) { return add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
  bool string(Json::string_t& value) { return add(std::move(value)); }
  // Only binary formats produce these; JSON text never does.
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& name) {
    if (skippedDepth_ > 0) return true;
    // One lookup: the member is made now and filled by the value that follows.
    auto [member, inserted] =
        stack_.back()->get_ref<Json::object_t&>().emplace(std::move(name), nullptr);
    if (inserted) {
      pendingMember_ = &member->second;
    } else {
      skipNextValue_ = true;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
    error_ = error.what();
    return false;
  }

  Json takeDocument() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  bool add(Json value) {
    if (skippedDepth_ > 0) return true;
    if (skipNextValue_) {
      skipNextValue_ = false;
      return true;
    }
    insert(std::move(value));
    return true;
  }

  bool open(Json container) {
    if (++depth_ > kMaximumJSONDepth) {
      error_ = "nesting deeper than " + std::to_string(kMaximumJSONDepth);
      return false;
    }
    if (skippedDepth_ > 0 || skipNextValue_) {
      skipNextValue_ = false;
      ++skippedDepth_;
      return true;
    }
    stack_.push_back(insert(std::move(container)));
    return true;
  }

  bool close() {
    --depth_;
    if (skippedDepth_ > 0) {
      --skippedDepth_;
    } else {
      stack_.pop_back();
    }
    return true;
  }

  // Pointers into the tree stay valid: a container only grows while it is the
  // innermost open one, and object members never move.
  Json* insert(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *pendingMember_ = std::move(value);
    return pendingMember_;
  }

  Json root_;
  std::vector<Json*> stack_;
  Json* pendingMember_ = nullptr;
  std::size_t depth_ = 0;
  // Open containers inside a dropped duplicate value.
  std::size_t skippedDepth_ = 0;
  bool skipNextValue_ = false;
  std::string error_;
};

}  // namespace

nlohmann::json parseJSONText(std::string_view text) {
  // NOTE: nlohmann's lexer ends the input at a NUL byte even inside an explicit
  // range, so "[1]\0x" would read as [1]. JSON text never holds a raw NUL.
  if (text.find('\0') != std::string_view::npos) throw DecodingError("raw NUL byte in JSON text");
  FirstKeyWinsBuilder builder;
  // Numbers beyond a double (1e400) and invalid UTF-8 fail inside nlohmann.
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    throw DecodingError("invalid JSON: " + builder.error());
  }
  return builder.takeDocument();
}

}  // namespace platform
