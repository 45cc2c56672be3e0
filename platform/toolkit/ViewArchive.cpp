/*
 * Turns view trees into JSON and back. Both directions run the same description of a type,
 * Archived<T>::fields, against different visitors: a writer, a reader, and a collector of property
 * names, so the names written and the names accepted come from one place. Encoding recurses from a
 * view into its children and the views inside its modifiers. Decoding checks the size of the text,
 * parses it and walks the tree with one Decoder, which counts nodes across the whole archive. A
 * problem met on that walk is thrown as a Refusal and becomes the reason in the result.
 */
#include "platform/toolkit/ViewArchive.h"

#include "platform/toolkit/ArchiveSchema.h"
#include "platform/toolkit/ArchiveValues.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <type_traits>

#include "platform/foundation/JSONError.h"
#include "platform/foundation/JSONParser.h"

namespace platform {
namespace {

using namespace archive;
// ---- Encoding --------------------------------------------------------------

Properties encodeList(const std::vector<View>& views) {
  // Made an array explicitly, since a default value would be null and would stay null for an empty
  // list.
  Properties list = Properties::array();
  for (const auto& view : views) list.push_back(encodeViewArchive(view));
  return list;
}

// Gathers one value's fields. Views go to a list of their own because finish puts them beside the
// props under a separate key, not among them.
class FieldWriter : public ObjectWriter {
 public:
  template <typename A, typename B>
  void either(const char* first, const char* second, const std::variant<A, B>& value) {
    // The alternative is found by type, so A and B must differ. Only the name of the one held is
    // written, which is what lets the reader tell them apart.
    if (const A* a = std::get_if<A>(&value)) {
      json_[first] = write(*a);
    } else {
      json_[second] = write(std::get<B>(value));
    }
  }
  // Writes a fixed marker that does not depend on the value; the reader refuses an entry where it
  // is missing or different.
  void constant(const char* name, const char* value) { json_[name] = value; }
  void content(const View& view) { content_.push_back(view); }

  // {"<nameKey>": name, "props": ..., "<contentKey>": [...]}, empty parts left out.
  Properties finish(const char* nameKey, const char* name, const char* contentKey) {
    // The collected fields are moved out, so a writer is finished once. A value with no fields and
    // no content gives just its name pair.
    Properties json{{nameKey, name}};
    if (!json_.empty()) json["props"] = std::move(json_);
    if (!content_.empty()) json[contentKey] = encodeList(content_);
    return json;
  }

 private:
  std::vector<View> content_;
};

// ---- Decoding --------------------------------------------------------------

struct Refusal {
  // Becomes the error text of the result. The type is not a std::exception, so a handler for those
  // does not stop it on its way up.
  std::string reason;
};

// The property names a value is archived with.
class FieldNames {
 public:
  // Has the shape of the other visitors so that the same fields function accepts it; the value and
  // the check are left unread.
  template <typename T, typename Check = std::nullptr_t>
  void field(const char* name, T&, Check = nullptr) {
    names_.insert(name);
  }
  template <typename A, typename B>
  void either(const char* first, const char* second, std::variant<A, B>&) {
    // Both names count as known, though an entry may carry only one of them. FieldReader::either
    // enforces that.
    names_.insert(first);
    names_.insert(second);
  }
  void constant(const char* name, const char*) { names_.insert(name); }
  // Content views are not properties, so they add no name.
  void content(View&) {}
  const std::set<std::string>& names() const { return names_; }

 private:
  std::set<std::string> names_;
};

template <typename T>
const std::set<std::string>& namesOf() {
  // Runs once for each T. The default value is there only because fields needs something to visit,
  // so an archived type must be default constructible. The set lives as long as the program, which
  // is why the form tables can keep pointers to it.
  static const std::set<std::string> names = [] {
    FieldNames collector;
    T value;
    Archived<T>::fields(collector, value);
    return collector.names();
  }();
  return names;
}

// The two classes need each other: the Decoder builds readers, and a reader hands bitmaps back to
// it. That is why readChecked is defined after both.
class Decoder;

// Reads one value's properties (and content views) from its archive entry.
class FieldReader {
 public:
  FieldReader(Decoder& decoder, const Properties& props, std::vector<View> content,
              std::string owner)
      : decoder_(decoder), props_(props), content_(std::move(content)), owner_(std::move(owner)) {}

  template <typename T, typename Check = std::nullptr_t>
  void field(const char* name, T& out, Check check = nullptr) {
    const auto it = props_.find(name);
    // An absent optional keeps the value it was constructed with, while any other absent property
    // refuses the tree.
    if (it == props_.end()) {
      if constexpr (IsOptional<T>::value) return;
      throw Refusal{owner_ + " lacks the property \"" + name + "\""};
    }
    if constexpr (IsOptional<T>::value) {
      // Being optional covers absence only: a property that is present is read as the inner type
      // and has to pass the same checks as a required one.
      out = readChecked<typename IsOptional<T>::Value>(name, *it, check);
    } else {
      out = readChecked<T>(name, *it, check);
    }
  }
  template <typename A, typename B>
  void either(const char* first, const char* second, std::variant<A, B>& out) {
    const bool hasFirst = props_.contains(first);
    // Equal flags mean both names are there or neither is, and both cases are refused.
    if (hasFirst == props_.contains(second)) {
      throw Refusal{owner_ + " needs exactly one of " + first + " and " + second};
    }
    if (hasFirst) {
      out = readChecked<A>(first, props_[first], nullptr);
    } else {
      out = readChecked<B>(second, props_[second], nullptr);
    }
  }
  void constant(const char* name, const char* value) {
    const auto it = props_.find(name);
    if (it == props_.end()) throw Refusal{owner_ + " lacks the property \"" + name + "\""};
    if (*it != value) unusable(name);
  }
  // The list must hold a view. Decoder::modifier checks the count against the modifier's declared
  // range before reading, so a modifier that reads content here must declare a minimum of at least
  // one. Primitives are read with an empty list, so their fields must not ask for content.
  void content(View& out) { out = content_.front(); }

 private:
  template <typename T, typename Check>
  T readChecked(const char* name, const Properties& json, Check check);

  [[noreturn]] void unusable(const char* name) const {
    throw Refusal{owner_ + " has an unusable property \"" + name + "\""};
  }

  Decoder& decoder_;
  // Refers into the archive, so a reader must not outlive the JSON it reads.
  const Properties& props_;
  std::vector<View> content_;
  std::string owner_;
};

class Decoder {
 public:
  explicit Decoder(const ViewArchiveLimits& limits) : limits_(limits) {}

  View node(const Properties& json, std::size_t depth) {
    // The root has depth 1, so a limit of 3 takes a root, its children and their children and
    // refuses a fourth level. Testing before any recursion also bounds the call stack.
    if (depth > limits_.maxDepth)
      throw Refusal{"the tree is deeper than " + std::to_string(limits_.maxDepth)};
    // Views inside modifiers arrive through this method too and count towards the same total.
    if (++nodes_ > limits_.maxNodes) {
      throw Refusal{"the tree has more than " + std::to_string(limits_.maxNodes) + " nodes"};
    }
    // A steady clock, so a change of the system time neither extends nor cuts the limit.
    if (limits_.deadline && std::chrono::steady_clock::now() >= *limits_.deadline) {
      throw Refusal{"the tree was not decoded within its time limit"};
    }
    if (!json.is_object()) throw Refusal{"a node is not an object"};
    allowOnly(json, {"kind", "props", "modifiers", "children"}, "a node");
    const auto kindIt = json.find("kind");
    if (kindIt == json.end() || !kindIt->is_string()) throw Refusal{"a node has no kind"};
    const std::string kind = kindIt->get<std::string>();
    const auto forms = primitiveForms().find(kind);
    if (forms == primitiveForms().end()) throw Refusal{"unknown node kind \"" + kind + "\""};

    const std::string owner = "node " + kind;
    const Properties& props = propsOf(json, owner);
    // The kind alone may not settle the type, so the properties choose among its forms. They are
    // read before the children, and a bad property therefore refuses the node before any work goes
    // into its subtree.
    const PrimitiveForm& form = chooseForm(forms->second, props, owner);
    Primitive primitive = form.read(*this, props, owner);
    std::vector<View> children = views(json, "children", depth, owner);
    checkArity(children.size(), form.children, owner);
    View view(std::move(primitive), std::move(children));
    // The arity of a type is a fixed range and cannot express that the number of children equals
    // the number of ids, so this is checked apart.
    if (const auto* forEach = view.as<primitive::ForEach>();
        forEach && forEach->ids.size() != view.children().size()) {
      throw Refusal{"ForEach has " + std::to_string(view.children().size()) + " children for " +
                    std::to_string(forEach->ids.size()) + " ids"};
    }
    const auto modifiersIt = json.find("modifiers");
    if (modifiersIt != json.end()) {
      if (!modifiersIt->is_array()) throw Refusal{"the modifiers of " + kind + " are not a list"};
      // Applied in the listed order, innermost first, which is the order the encoder writes. The
      // node's own depth is passed on because views() adds the one level: content on a node at
      // depth 2 is read at depth 3.
      for (const auto& entry : *modifiersIt) view = view.modified(modifier(entry, depth));
    }
    return view;
  }

  // One image that cannot be taken costs that image, not the view around it.
  std::shared_ptr<const DecodedBitmap> bitmap(const Properties& json) const {
    // The reason is filled in for readBitmap's sake and dropped here. A null result turns into the
    // placeholder, so the property still gets an image and the tree is kept.
    std::string reason;
    auto bitmap = readBitmap(json, limits_.maxBitmapSide, reason);
    return bitmap ? bitmap : DecodedBitmap::placeholder();
  }

 private:
  using ReadPrimitive = Primitive (*)(Decoder&, const Properties&, const std::string&);
  // How one primitive type is read: the names its entry may use, how many children it takes and a
  // plain function that builds it.
  struct PrimitiveForm {
    const std::set<std::string>* names;
    Arity children;
    ReadPrimitive read;
  };
  using ReadModifier = Modifier (*)(Decoder&, const Properties&, std::vector<View>,
                                    const std::string&);
  struct ModifierForm {
    const std::set<std::string>* names;
    Arity content;
    ReadModifier read;
  };

  template <typename T>
  static T readValue(Decoder& decoder, const Properties& props, std::vector<View> content,
                     const std::string& owner) {
    // Starts from the type's defaults, and fields overwrites what the entry provides. A Refusal on
    // the way discards the partly filled value.
    T value;
    FieldReader reader(decoder, props, std::move(content), owner);
    Archived<T>::fields(reader, value);
    return value;
  }

  // Every form of a kind, by archive name: an Image is a symbol or a bitmap,
  // a ProgressView static or on a timer.
  static const std::map<std::string, std::vector<PrimitiveForm>>& primitiveForms() {
    // Built on first use by running over the alternatives of Primitive. A new alternative enters
    // the table by itself, but it needs an Archived description to compile.
    static const auto forms = [] {
      std::map<std::string, std::vector<PrimitiveForm>> table;
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        (add<std::variant_alternative_t<I, Primitive>>(table), ...);
      }
      (std::make_index_sequence<std::variant_size_v<Primitive>>());
      return table;
    }();
    return forms;
  }
  template <typename T>
  static void add(std::map<std::string, std::vector<PrimitiveForm>>& table) {
    // Types that share an archive name collect under one key in variant order, and chooseForm
    // tells them apart later. The lambda captures nothing, which lets it be stored as a function
    // pointer.
    table[Archived<T>::name].push_back(PrimitiveForm{
        &namesOf<T>(), Archived<T>::children,
        [](Decoder& decoder, const Properties& props, const std::string& owner) -> Primitive {
          return readValue<T>(decoder, props, {}, owner);
        }});
  }

  static const std::map<std::string, ModifierForm>& modifierForms() {
    static const auto forms = [] {
      std::map<std::string, ModifierForm> table;
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        (addModifier<std::variant_alternative_t<I, ModifierValue>>(table), ...);
      }
      (std::make_index_sequence<std::variant_size_v<ModifierValue>>());
      return table;
    }();
    return forms;
  }
  template <typename T>
  static void addModifier(std::map<std::string, ModifierForm>& table) {
    // A modifier name has a single form, so names must be distinct: emplace keeps the first entry
    // and ignores a second of the same name.
    table.emplace(Archived<T>::name,
                  ModifierForm{&namesOf<T>(), Archived<T>::content,
                               [](Decoder& decoder, const Properties& props,
                                  std::vector<View> content, const std::string& owner) -> Modifier {
                                 return readValue<T>(decoder, props, std::move(content), owner);
                               }});
  }

  // The one form whose properties are all there and whose names cover what is.
  static const PrimitiveForm& chooseForm(const std::vector<PrimitiveForm>& forms,
                                         const Properties& props, const std::string& owner) {
    // A name that no form uses is refused first, so what follows deals only with known names in a
    // wrong combination.
    std::set<std::string> known;
    for (const auto& form : forms) known.insert(form.names->begin(), form.names->end());
    checkKnown(props, known, owner);
    // With a single form there is nothing to choose. Missing properties are left to FieldReader,
    // which can name the one that is absent and lets optional ones be.
    if (forms.size() == 1) return forms.front();
    for (const auto& form : forms) {
      // Equal size with every name present means the two sets are the same. With forms {a, b} and
      // {c}, the props {c} pick the second, while {a, b, c} match neither and are refused with "a
      // and b or c". A type that shares its kind therefore cannot leave an optional property out.
      if (props.size() == form.names->size() &&
          std::all_of(form.names->begin(), form.names->end(),
                      [&](const auto& name) { return props.contains(name); })) {
        return form;
      }
    }
    std::string choices;
    for (const auto& form : forms) {
      std::string names;
      for (const auto& name : *form.names) names += (names.empty() ? "" : " and ") + name;
      choices += (choices.empty() ? "" : " or ") + names;
    }
    throw Refusal{owner + " needs exactly one of " + choices};
  }

  Modifier modifier(const Properties& json, std::size_t depth) {
    if (!json.is_object()) throw Refusal{"a modifier is not an object"};
    allowOnly(json, {"name", "props", "content"}, "a modifier");
    const auto nameIt = json.find("name");
    if (nameIt == json.end() || !nameIt->is_string()) throw Refusal{"a modifier has no name"};
    const std::string name = nameIt->get<std::string>();
    const auto form = modifierForms().find(name);
    if (form == modifierForms().end()) throw Refusal{"unknown modifier \"" + name + "\""};
    const std::string owner = "modifier " + name;
    const Properties& props = propsOf(json, owner);
    // Done before the fields are read, so a misspelt optional property is refused instead of
    // passing for an absent one.
    checkKnown(props, *form->second.names, owner);
    std::vector<View> content = views(json, "content", depth, owner);
    checkArity(content.size(), form->second.content, owner);
    return form->second.read(*this, props, std::move(content), owner);
  }

  std::vector<View> views(const Properties& json, const char* key, std::size_t depth,
                          const std::string& owner) {
    std::vector<View> list;
    const auto it = json.find(key);
    // Absent and empty mean the same, matching the encoder, which leaves empty lists out.
    if (it == json.end()) return list;
    if (!it->is_array())
      throw Refusal{"the " + std::string(key) + " of " + owner + " are not a list"};
    for (const auto& child : *it) list.push_back(node(child, depth + 1));
    return list;
  }

  static const Properties& propsOf(const Properties& json, const std::string& owner) {
    static const Properties empty = Properties::object();
    const auto it = json.find("props");
    if (it == json.end()) return empty;
    if (!it->is_object()) throw Refusal{"the props of " + owner + " are not an object"};
    return *it;
  }

  // Strict on purpose of the format: a key outside the list refuses the tree and is not skipped. A
  // key added to the encoder must be added to the lists passed here as well.
  static void allowOnly(const Properties& json, const std::set<std::string>& keys,
                        const std::string& what) {
    for (const auto& item : json.items()) {
      if (keys.count(item.key()) == 0)
        throw Refusal{what + " has an unknown key \"" + item.key() + "\""};
    }
  }

  static void checkKnown(const Properties& props, const std::set<std::string>& names,
                         const std::string& owner) {
    for (const auto& item : props.items()) {
      if (names.count(item.key()) == 0)
        throw Refusal{owner + " has an unknown property \"" + item.key() + "\""};
    }
  }

  static void checkArity(std::size_t count, Arity arity, const std::string& owner) {
    // Both ends of the range are allowed.
    if (count < arity.minimum || count > arity.maximum) {
      throw Refusal{owner + " has " + std::to_string(count) + " child views"};
    }
  }

  const ViewArchiveLimits& limits_;
  // Runs over the whole tree and is not reset, so each archive needs a Decoder of its own.
  std::size_t nodes_ = 0;
};

template <typename T, typename Check>
T FieldReader::readChecked(const char* name, const Properties& json, Check check) {
  // Bitmaps skip the refusal and the check below, because the Decoder answers an unusable image
  // with the placeholder.
  if constexpr (std::is_same_v<T, std::shared_ptr<const DecodedBitmap>>) {
    return decoder_.bitmap(json);
  } else {
    // The null pointer only selects the overload for T; it carries no data.
    auto value = read(json, static_cast<T*>(nullptr));
    if (!value) unusable(name);
    // Compiled only when the caller passed a check. A value of the right type that fails it is
    // refused just like one that could not be read.
    if constexpr (!std::is_same_v<Check, std::nullptr_t>) {
      if (!check(*value)) unusable(name);
    }
    return std::move(*value);
  }
}

}  // namespace

// Several primitive types can share one name, so the result does not always identify the
// alternative held.
std::string_view archiveName(const Primitive& primitive) {
  return std::visit(
      [](const auto& value) -> std::string_view {
        return Archived<std::decay_t<decltype(value)>>::name;
      },
      primitive);
}

// The keys come out in a fixed order: kind, props, modifiers, children, each of the last three
// only when it has something in it. A stack of two texts with one padding gets a "modifiers" list
// of one entry and a "children" list of two.
Properties encodeViewArchive(const View& view) {
  Properties json = std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        FieldWriter writer;
        Archived<T>::fields(writer, value);
        return writer.finish("kind", Archived<T>::name, "children");
      },
      view.primitive());
  if (!view.modifiers().empty()) {
    Properties modifiers = Properties::array();
    for (const auto& modifier : view.modifiers()) {
      modifiers.push_back(std::visit(
          [](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            FieldWriter writer;
            Archived<T>::fields(writer, value);
            // Views a modifier holds, such as an overlay's, are listed under "content" and encoded
            // by the same recursion as children.
            return writer.finish("name", Archived<T>::name, "content");
          },
          modifier.value()));
    }
    json["modifiers"] = std::move(modifiers);
  }
  if (!view.children().empty()) json["children"] = encodeList(view.children());
  return json;
}

ViewArchiveResult decodeViewArchive(const Properties& archive, const ViewArchiveLimits& limits) {
  try {
    Decoder decoder(limits);
    // All or nothing: the result has either the whole view or a reason. Other exceptions than
    // Refusal pass through to the caller.
    return {decoder.node(archive, 1), {}};
  } catch (const Refusal& refusal) {
    return {std::nullopt, refusal.reason};
  }
}

ViewArchiveResult decodeViewArchiveText(std::string_view text, const ViewArchiveLimits& limits) {
  // Tested before parsing, so an oversized text costs no more than this comparison.
  if (text.size() > limits.maxBytes) {
    return {std::nullopt,
            "the archive is larger than " + std::to_string(limits.maxBytes) + " bytes"};
  }
  Properties archive;
  try {
    // The parser and the Decoder get the same deadline, a point in time and not a duration, so
    // time spent parsing is no longer available for decoding. Running out here has a message of
    // its own, apart from text that is not JSON.
    archive = parseOrderedJSONText(text, limits.deadline);
  } catch (const DecodingTimedOut&) {
    return {std::nullopt, "the archive was not read within its time limit"};
  } catch (const DecodingError& error) {
    return {std::nullopt, std::string("the archive is not JSON: ") + error.what()};
  }
  return decodeViewArchive(archive, limits);
}

}  // namespace platform
