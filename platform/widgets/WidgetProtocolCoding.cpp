/*
 * Turns protocol messages into JSON and back from a single description of each: a `Schema` lists a
 * type's fields once, and `Writer` and `Reader` both walk that list. The JSON form is chosen at
 * compile time from the C++ type, recursing through lists and nested messages. While reading, a
 * wrong JSON type comes back as false so that the caller can word the complaint, whereas a right
 * type with a wrong value throws `ProtocolError` on the spot. The functions at the end add what
 * surrounds the fields: id, op, ok flag, and result or error.
 */
#include "platform/widgets/WidgetProtocolCoding.h"

#include <concepts>
#include <type_traits>

#include "platform/widgets/WidgetProtocolSchema.h"

namespace platform::protocol {
namespace {

// Recognises a message type by its schema's `where`. `write` and `read` test this first, so such a
// type is handled field by field.
template <typename T>
concept WithSchema = requires(const T& value) {
  Schema<T>::where;
};
// Recognises a type whose values travel as text from a table. `WidgetFamily` is tested separately
// because its names come from `toString` and `widgetFamilyFromString`.
template <typename T>
concept Named = requires {
  Names<T>::values;
};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// What a field holds, as a reader's complaint says it: "lacks the text",
// "is not text".
struct Kind {
  const char* noun;
  const char* isNot;
};
// The last branch covers both message types and raw `Properties`, since each is a JSON object. An
// optional is not unwrapped here, so callers pass its value type.
template <typename T>
constexpr Kind kindOf() {
  if constexpr (std::same_as<T, std::string> || Named<T> || std::same_as<T, WidgetFamily>) {
    return {"text", "text"};
  } else if constexpr (std::same_as<T, bool>) {
    return {"boolean", "true or false"};
  } else if constexpr (std::same_as<T, std::int64_t>) {
    return {"integer", "an integer"};
  } else if constexpr (std::same_as<T, double>) {
    return {"number", "a number"};
  } else if constexpr (IsVector<T>::value) {
    return {"list", "a list"};
  } else {
    return {"object", "an object"};
  }
}

class Writer {
 public:
  // The checks are accepted so that one `fields` function serves both directions, but only
  // `Reader` applies them. An empty optional leaves its key out; a null in its place would be
  // refused when read back.
  template <typename T, typename... Check>
  void field(const char* key, const T& value, const Check&...) {
    if constexpr (IsOptional<T>::value) {
      if (value) json[key] = write(*value);
    } else {
      json[key] = write(value);
    }
  }

  template <typename T>
  static Properties write(const T& value) {
    if constexpr (WithSchema<T>) {
      Writer nested;
      Schema<T>::fields(nested, value);
      // Moved explicitly, because returning a member of a local object would otherwise copy it.
      return std::move(nested.json);
    } else if constexpr (IsVector<T>::value) {
      // Starts as an array so that an empty list is written as [] and not as null.
      Properties list = Properties::array();
      for (const auto& element : value) list.push_back(write(element));
      return list;
    } else if constexpr (Named<T>) {
      for (const auto& [known, name] : Names<T>::values) {
        if (known == value) return name;
      }
      // Reached for a value its table does not list, such as an enumerator added without a name.
      throw std::logic_error("a value without a name");
    } else if constexpr (std::same_as<T, WidgetFamily>) {
      return std::string(toString(value));
    } else {
      return value;
    }
  }

  // Starts as an object so that a message without fields is written as {}.
  Properties json = Properties::object();
};

// Walks a schema's fields over one JSON object. It keeps a reference to the object and a pointer
// to `where`, so both must outlive it.
class Reader {
 public:
  Reader(const Properties& json, const char* where) : json_(json), where_(where) {}

  // A field and its checks: a `Range`, or a text that says what the field is
  // for. A required field that is missing or of another type is "lacked"; an
  // optional one may be left out.
  template <typename T, typename... Check>
  void field(const char* key, T& out, const Check&... checks) {
    const auto found = json_.find(key);
    if constexpr (IsOptional<T>::value) {
      if (found == json_.end()) {
        // Clears an earlier value, so that a missing key always reads as empty.
        out.reset();
        return;
      }
      // Read into a local first: `out` changes only once the type and all checks have passed.
      typename T::value_type value{};
      if (!read(*found, value)) throw ProtocolError(isNot(key, kindOf<typename T::value_type>()));
      (check(key, value, checks), ...);
      out = std::move(value);
    } else {
      // The missing key is tested first, as the end iterator must not be dereferenced. Unlike the
      // optional case, the value is read straight into `out`, so a failed check leaves it changed.
      if (found == json_.end() || !read(*found, out)) throw ProtocolError(lacks<T>(key, checks...));
      (check(key, out, checks), ...);
    }
  }

  // Reads `json` into `out`; false when it is of another JSON type. Throws
  // ProtocolError for a value of the right type that is still wrong.
  template <typename T>
  bool read(const Properties& json, T& out) const {
    if constexpr (WithSchema<T>) {
      if (!json.is_object()) return false;
      // The nested reader takes the inner type's `where`, so a complaint names the message that
      // lacks the field and not the one around it.
      Reader nested(json, Schema<T>::where);
      Schema<T>::fields(nested, out);
      return true;
    } else if constexpr (IsVector<T>::value) {
      if (!json.is_array()) return false;
      out.clear();
      for (const Properties& element : json) {
        typename T::value_type value{};
        if (!read(element, value)) {
          // Thrown and not returned as false, because the list itself has the right type. A text
          // in a list of integers gives "an element is not an integer".
          throw ProtocolError(std::string(whereOf<typename T::value_type>()) + " is not " +
                              kindOf<typename T::value_type>().isNot);
        }
        out.push_back(std::move(value));
      }
      return true;
    } else if constexpr (Named<T>) {
      if (!json.is_string()) return false;
      for (const auto& [known, name] : Names<T>::values) {
        // Names must match exactly, case included.
        if (json.get_ref<const std::string&>() == name) {
          out = known;
          return true;
        }
      }
      throw ProtocolError(std::string("unknown ") + Names<T>::what + " " + json.dump());
    } else if constexpr (std::same_as<T, WidgetFamily>) {
      if (!json.is_string()) return false;
      const auto family = widgetFamilyFromString(json.get_ref<const std::string&>());
      if (!family) throw ProtocolError("unknown widget family " + json.dump());
      out = *family;
      return true;
    } else if constexpr (std::same_as<T, std::string>) {
      if (!json.is_string()) return false;
      out = json.get<std::string>();
      return true;
    } else if constexpr (std::same_as<T, std::int64_t>) {
      // A number with a fraction, such as 2.5, is refused here and not truncated.
      if (!json.is_number_integer()) return false;
      out = json.get<std::int64_t>();
      return true;
    } else if constexpr (std::same_as<T, bool>) {
      if (!json.is_boolean()) return false;
      out = json.get<bool>();
      return true;
    } else if constexpr (std::same_as<T, double>) {
      // Whole numbers are accepted as well, so 2 is read as 2.0.
      if (!json.is_number()) return false;
      out = json.get<double>();
      return true;
    } else {
      // Stops the build for a type no branch above handles; otherwise it would be treated as a raw
      // object.
      static_assert(std::same_as<T, Properties>);
      if (!json.is_object()) return false;
      out = json;
      return true;
    }
  }

 private:
  template <typename T>
  static const char* whereOf() {
    if constexpr (WithSchema<T>) return Schema<T>::where;
    return "an element";
  }

  // Adds what the field is for when the schema gives a text. For a text field `kind` in "request"
  // with the meaning "which widget", the message is: request lacks the text "kind": which widget.
  template <typename T, typename... Check>
  std::string lacks(const char* key, const Check&... checks) const {
    std::string message =
        std::string(where_) + " lacks the " + kindOf<T>().noun + " \"" + key + "\"";
    ((message += meaningOf(checks)), ...);
    return message;
  }
  static std::string meaningOf(const char* meaning) { return std::string(": ") + meaning; }
  static std::string meaningOf(const Range&) { return {}; }

  static std::string isNot(const char* key, Kind kind) {
    return std::string("\"") + key + "\" is not " + kind.isNot;
  }

  // A text among the checks only explains the field, so there is nothing to test.
  static void check(const char*, const auto&, const char*) {}
  static void check(const char* key, double value, const Range& range) {
    // Both bounds are allowed. The test is negated so that NaN, for which each comparison is
    // false, is refused too. A range of 0 to 1 appears in the message as 0.000000 to 1.000000.
    if (!(value >= range.low && value <= range.high)) {
      throw ProtocolError(std::string("\"") + key + "\" is not a number from " +
                          std::to_string(range.low) + " to " + std::to_string(range.high));
    }
  }

  const Properties& json_;
  const char* where_;
};

// Reads a message that must be an object.
template <typename T>
T readMessage(const Properties& json) {
  T value{};
  if (!Reader(json, Schema<T>::where).read(json, value)) {
    throw ProtocolError(std::string(Schema<T>::where) + " is not an object");
  }
  return value;
}

// The request of the first alternative of `Request` whose op is `op`.
template <std::size_t I = 0>
Request decodeRequestOf(const std::string& op, const Properties& json) {
  // Ends the recursion once every alternative has been compared. The compile-time branch also
  // keeps the code below from naming an alternative past the last one.
  if constexpr (I == std::variant_size_v<Request>) {
    throw ProtocolError("unknown op \"" + op + "\"");
  } else {
    using Alternative = std::variant_alternative_t<I, Request>;
    if (op != Schema<Alternative>::op) return decodeRequestOf<I + 1>(op, json);
    return readMessage<Alternative>(json);
  }
}

}  // namespace

Properties encodeRequest(std::int64_t id, const Request& request) {
  return std::visit(
      [id](const auto& alternative) {
        using Alternative = std::remove_cvref_t<decltype(alternative)>;
        // Id and op share one flat object with the request's own fields, so a field using either
        // key would overwrite it.
        Writer writer;
        writer.json[kIdKey] = id;
        writer.json[kOpKey] = Schema<Alternative>::op;
        Schema<Alternative>::fields(writer, alternative);
        return std::move(writer.json);
      },
      request);
}

Request decodeRequest(const Properties& request) {
  std::string op;
  // The op is read alone first, because it decides which type the same object is then read as.
  // Keys the chosen schema does not ask for, the id among them, are ignored.
  Reader(request, "request").field(kOpKey, op);
  return decodeRequestOf(op, request);
}

Properties encodeAnnouncement(const Announcement& announcement) {
  return Writer::write(announcement);
}

Announcement decodeAnnouncement(const Properties& announcement) {
  return readMessage<Announcement>(announcement);
}

template <typename R>
Properties encodeReply(const Properties& id, const typename R::Result& result) {
  // Each inner pair begins with a text key, which makes the JSON library build an object and not
  // an array. The result's key depends on `R`, so the reply has to be decoded with the same
  // request type.
  return Properties{{kIdKey, id}, {kOkKey, true}, {Schema<R>::result, Writer::write(result)}};
}

// Looks at neither the id nor the ok flag, so a caller that needs them has to check them itself.
template <typename R>
typename R::Result decodeResult(const Properties& reply) {
  const auto found = reply.find(Schema<R>::result);
  if (found == reply.end()) {
    throw ProtocolError(std::string("it lacks \"") + Schema<R>::result + "\"");
  }
  typename R::Result result{};
  if (!Reader(reply, "the reply").read(*found, result)) {
    throw ProtocolError(std::string("\"") + Schema<R>::result + "\" is not " +
                        kindOf<typename R::Result>().isNot);
  }
  return result;
}

// The id is written as given, null included, for requests whose id could not be read.
Properties encodeError(const Properties& id, const std::string& error) {
  return Properties{{kIdKey, id}, {kOkKey, false}, {kErrorKey, error}};
}

// Each request's reply, written and read.
template Properties encodeReply<PlaceholderRequest>(const Properties&,
                                                    const PlaceholderRequest::Result&);
// The template bodies are visible only in this source, so a request type needs its pair of
// instantiations here, or uses elsewhere do not link.
template PlaceholderRequest::Result decodeResult<PlaceholderRequest>(const Properties&);
template Properties encodeReply<SnapshotRequest>(const Properties&, const SnapshotRequest::Result&);
template SnapshotRequest::Result decodeResult<SnapshotRequest>(const Properties&);
template Properties encodeReply<TimelineRequest>(const Properties&, const TimelineRequest::Result&);
template TimelineRequest::Result decodeResult<TimelineRequest>(const Properties&);
template Properties encodeReply<ViewRequest>(const Properties&, const ViewRequest::Result&);
template ViewRequest::Result decodeResult<ViewRequest>(const Properties&);
template Properties encodeReply<ControlsRequest>(const Properties&, const ControlsRequest::Result&);
template ControlsRequest::Result decodeResult<ControlsRequest>(const Properties&);
template Properties encodeReply<IntentsRequest>(const Properties&, const IntentsRequest::Result&);
template IntentsRequest::Result decodeResult<IntentsRequest>(const Properties&);
template Properties encodeReply<PerformRequest>(const Properties&, const PerformRequest::Result&);
template PerformRequest::Result decodeResult<PerformRequest>(const Properties&);

}  // namespace platform::protocol
