#include "platform/toolkit/ViewArchive.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "platform/foundation/Base64.h"
#include "platform/foundation/JSONError.h"
#include "platform/foundation/JSONParser.h"
#include "platform/imaging/UIImage.h"

namespace platform {
namespace {

// ---- Encoding --------------------------------------------------------------

Properties encodeAll(const std::vector<View>& views) {
  Properties list = Properties::array();
  for (const auto& view : views) list.push_back(encodeViewArchive(view));
  return list;
}

// ---- Decoding --------------------------------------------------------------

struct Refusal {
  std::string reason;
};

using Check = std::function<bool(const Properties&)>;

bool isFiniteNumber(const Properties& value) {
  return value.is_number() && std::isfinite(value.get<double>());
}

Check number() { return isFiniteNumber; }
Check nonNegative() {
  return [](const Properties& v) { return isFiniteNumber(v) && v.get<double>() >= 0; };
}
Check boolean() {
  return [](const Properties& v) { return v.is_boolean(); };
}
Check string() {
  return [](const Properties& v) { return v.is_string(); };
}
Check positiveInteger() {
  return [](const Properties& v) { return v.is_number_integer() && v.get<long long>() > 0; };
}
template <typename Parse>
Check parsesWith(Parse parse) {
  return [parse](const Properties& v) { return v.is_string() && parse(v.get<std::string>()).has_value(); };
}
template <typename Type>
Check decodes() {
  return [](const Properties& v) { return Type::fromJson(v).has_value(); };
}
Check unitPoint() {
  return [](const Properties& v) {
    return v.is_object() && v.size() == 2 && v.contains("x") && v.contains("y") &&
           isFiniteNumber(v["x"]) && isFiniteNumber(v["y"]);
  };
}
Check colorList() {
  return [](const Properties& v) {
    if (!v.is_array() || v.empty() || v.size() > 16) return false;
    for (const auto& color : v) {
      if (!Color::fromJson(color)) return false;
    }
    return true;
  };
}
Check stringList() {
  return [](const Properties& v) {
    if (!v.is_array()) return false;
    for (const auto& id : v) {
      if (!id.is_string()) return false;
    }
    return true;
  };
}
Check edgeInsets() {
  return [](const Properties& v) {
    if (!v.is_object() || v.size() != 4) return false;
    for (const char* edge : {"top", "leading", "bottom", "trailing"}) {
      if (!v.contains(edge) || !isFiniteNumber(v[edge])) return false;
    }
    return true;
  };
}
Check oneOf(std::set<std::string> names) {
  return [names = std::move(names)](const Properties& v) {
    return v.is_string() && names.count(v.get<std::string>()) > 0;
  };
}
Check timerInterval() {
  return [](const Properties& v) {
    return v.is_object() && v.size() == 2 && v.contains("start") && v.contains("end") &&
           isFiniteNumber(v["start"]) && isFiniteNumber(v["end"]) &&
           v["start"].get<double>() <= v["end"].get<double>();
  };
}

struct Field {
  Check check;
  bool required = true;
};
using Schema = std::map<std::string, Field>;

// How many children or modifier contents a node must have.
struct Arity {
  std::size_t minimum;
  std::size_t maximum;
};

struct KindRule {
  Schema schema;
  Arity children;
};

const std::map<std::string, KindRule>& kindRules() {
  static const std::map<std::string, KindRule> rules = [] {
    const Arity none{0, 0};
    const Arity many{0, 4096};
    const Arity one{1, 1};
    const auto alignment = parsesWith(alignmentFromString);
    return std::map<std::string, KindRule>{
        {"ZStack", {{{"alignment", {alignment}}}, many}},
        {"HStack",
         {{{"alignment", {parsesWith(verticalAlignmentFromString)}}, {"spacing", {number(), false}}}, many}},
        {"VStack",
         {{{"alignment", {parsesWith(horizontalAlignmentFromString)}}, {"spacing", {number(), false}}},
          many}},
        {"Spacer", {{}, none}},
        {"ForEach", {{{"ids", {stringList()}}}, many}},
        {"Text",
         {{{"verbatim", {string(), false}}, {"localized", {decodes<LocalizedStringKey>(), false}}}, none}},
        {"Label", {{{"title", {decodes<LocalizedStringKey>()}}, {"systemImage", {string()}}}, none}},
        {"Image", {{{"systemName", {string(), false}}, {"bitmap", {Check([](const Properties&) { return true; }), false}}}, none}},
        {"Divider", {{}, none}},
        {"LinearGradient",
         {{{"colors", {colorList()}}, {"startPoint", {unitPoint()}}, {"endPoint", {unitPoint()}}}, none}},
        {"RoundedRectangle",
         {{{"cornerRadius", {nonNegative()}}, {"style", {oneOf({"circular", "continuous"})}}}, none}},
        {"Capsule", {{{"style", {oneOf({"circular", "continuous"})}}}, none}},
        {"Circle", {{}, none}},
        {"Color", {{{"color", {decodes<Color>()}}}, none}},
        {"Button", {{{"intent", {string()}}}, one}},
        {"ProgressView",
         {{{"value", {number(), false}},
           {"total", {number(), false}},
           {"timerInterval", {timerInterval(), false}},
           {"countsDown", {boolean(), false}}},
          none}},
        {"Gauge", {{{"value", {number()}}, {"minimum", {number()}}, {"maximum", {number()}}}, one}},
    };
  }();
  return rules;
}

const std::map<std::string, KindRule>& modifierRules() {
  static const std::map<std::string, KindRule> rules = [] {
    const Arity none{0, 0};
    const Arity one{1, 1};
    const auto alignment = parsesWith(alignmentFromString);
    return std::map<std::string, KindRule>{
        {"font", {{{"font", {decodes<Font>()}}}, none}},
        {"foregroundStyle", {{{"style", {decodes<ShapeStyle>()}}}, none}},
        {"italic", {{}, none}},
        {"lineLimit", {{{"lines", {positiveInteger()}}}, none}},
        {"padding", {{{"edges", {parsesWith(edgeSetFromString)}}, {"length", {number()}}}, none}},
        {"frame", {{{"width", {nonNegative()}}, {"height", {nonNegative()}}, {"alignment", {alignment}}}, none}},
        {"clipShape", {{{"shape", {decodes<Shape>()}}}, none}},
        {"shadow",
         {{{"color", {decodes<Color>()}}, {"radius", {nonNegative()}}, {"x", {number()}}, {"y", {number()}}},
          none}},
        {"overlay", {{{"alignment", {alignment}}}, one}},
        {"background", {{{"style", {decodes<ShapeStyle>()}}, {"shape", {decodes<Shape>()}}}, none}},
        {"tint", {{{"style", {decodes<ShapeStyle>()}}}, none}},
        {"buttonStyle", {{{"style", {oneOf({"plain"})}}}, none}},
        {"gaugeStyle", {{{"style", {oneOf({"accessoryCircularCapacity"})}}}, none}},
        {"widgetURL", {{{"url", {string()}}}, none}},
        {"containerBackground", {{{"placement", {oneOf({"widget"})}}, {"alignment", {alignment}}}, one}},
        {"ignoresSafeArea", {{{"regions", {oneOf({"all"})}}, {"edges", {oneOf({"all"})}}}, none}},
        {"fill", {{{"style", {decodes<ShapeStyle>()}}}, none}},
        {"resizable", {{{"capInsets", {edgeInsets()}}, {"resizingMode", {oneOf({"stretch", "tile"})}}}, none}},
        {"aspectRatio", {{{"ratio", {nonNegative(), false}}, {"contentMode", {parsesWith(contentModeFromString)}}}, none}},
    };
  }();
  return rules;
}

class Decoder {
 public:
  explicit Decoder(const ViewArchiveLimits& limits) : limits_(limits) {}

  View node(const Properties& json, std::size_t depth) {
    if (depth > limits_.maxDepth) throw Refusal{"the tree is deeper than " + std::to_string(limits_.maxDepth)};
    if (++nodes_ > limits_.maxNodes) throw Refusal{"the tree has more than " + std::to_string(limits_.maxNodes) + " nodes"};
    if (limits_.deadline && std::chrono::steady_clock::now() >= *limits_.deadline) {
      throw Refusal{"the tree was not decoded within its time limit"};
    }
    if (!json.is_object()) throw Refusal{"a node is not an object"};
    allowOnly(json, {"kind", "props", "modifiers", "children"}, "a node");
    const auto kindIt = json.find("kind");
    if (kindIt == json.end() || !kindIt->is_string()) throw Refusal{"a node has no kind"};
    const std::string kind = kindIt->get<std::string>();
    const auto rule = kindRules().find(kind);
    if (rule == kindRules().end()) throw Refusal{"unknown node kind \"" + kind + "\""};

    const Properties properties = propertiesOf(json, "node " + kind, rule->second.schema);
    checkKindSpecifics(kind, properties);
    std::vector<View> children = views(json, "children", depth, "node " + kind);
    checkArity(children.size(), rule->second.children, "node " + kind);
    if (kind == "ForEach" && children.size() != properties["ids"].size()) {
      throw Refusal{"ForEach has " + std::to_string(children.size()) + " children for " +
                    std::to_string(properties["ids"].size()) + " ids"};
    }

    View view(kind, properties, std::move(children));
    const auto modifiersIt = json.find("modifiers");
    if (modifiersIt != json.end()) {
      if (!modifiersIt->is_array()) throw Refusal{"the modifiers of " + kind + " are not a list"};
      for (const auto& entry : *modifiersIt) view = view.modified(modifier(entry, depth));
    }
    return view;
  }

 private:
  Modifier modifier(const Properties& json, std::size_t depth) {
    if (!json.is_object()) throw Refusal{"a modifier is not an object"};
    allowOnly(json, {"name", "props", "content"}, "a modifier");
    const auto nameIt = json.find("name");
    if (nameIt == json.end() || !nameIt->is_string()) throw Refusal{"a modifier has no name"};
    const std::string name = nameIt->get<std::string>();
    const auto rule = modifierRules().find(name);
    if (rule == modifierRules().end()) throw Refusal{"unknown modifier \"" + name + "\""};
    Properties properties = propertiesOf(json, "modifier " + name, rule->second.schema);
    std::vector<View> content = views(json, "content", depth, "modifier " + name);
    checkArity(content.size(), rule->second.children, "modifier " + name);
    return Modifier{name, std::move(properties), std::move(content)};
  }

  std::vector<View> views(const Properties& json, const char* key, std::size_t depth,
                          const std::string& owner) {
    std::vector<View> list;
    const auto it = json.find(key);
    if (it == json.end()) return list;
    if (!it->is_array()) throw Refusal{"the " + std::string(key) + " of " + owner + " are not a list"};
    for (const auto& child : *it) list.push_back(node(child, depth + 1));
    return list;
  }

  static void allowOnly(const Properties& json, std::set<std::string> keys, const std::string& what) {
    for (const auto& item : json.items()) {
      if (keys.count(item.key()) == 0) throw Refusal{what + " has an unknown key \"" + item.key() + "\""};
    }
  }

  static Properties propertiesOf(const Properties& json, const std::string& owner, const Schema& schema) {
    const auto it = json.find("props");
    const Properties properties = it == json.end() ? Properties::object() : *it;
    if (!properties.is_object()) throw Refusal{"the props of " + owner + " are not an object"};
    for (const auto& item : properties.items()) {
      const auto field = schema.find(item.key());
      if (field == schema.end()) throw Refusal{owner + " has an unknown property \"" + item.key() + "\""};
      if (!field->second.check(item.value())) {
        throw Refusal{owner + " has an unusable property \"" + item.key() + "\""};
      }
    }
    for (const auto& [key, field] : schema) {
      if (field.required && !properties.contains(key)) {
        throw Refusal{owner + " lacks the property \"" + key + "\""};
      }
    }
    return properties;
  }

  static void checkArity(std::size_t count, Arity arity, const std::string& owner) {
    if (count < arity.minimum || count > arity.maximum) {
      throw Refusal{owner + " has " + std::to_string(count) + " child views"};
    }
  }

  void checkKindSpecifics(const std::string& kind, const Properties& properties) const {
    if (kind == "Text" && properties.contains("verbatim") == properties.contains("localized")) {
      throw Refusal{"a Text needs exactly one of verbatim and localized"};
    }
    if (kind == "Image") {
      if (properties.contains("systemName") == properties.contains("bitmap")) {
        throw Refusal{"an Image needs exactly one of systemName and bitmap"};
      }
      if (properties.contains("bitmap")) checkBitmap(properties["bitmap"]);
    }
    if (kind == "ProgressView") {
      const bool isStatic = properties.contains("value") && properties.contains("total");
      const bool isTimer = properties.contains("timerInterval") && properties.contains("countsDown");
      if (isStatic == isTimer || properties.size() != 2) {
        throw Refusal{"a ProgressView needs either value and total or timerInterval and countsDown"};
      }
    }
  }

  void checkBitmap(const Properties& bitmap) const {
    if (!bitmap.is_object() || bitmap.size() != 3 || !bitmap.contains("width") ||
        !bitmap.contains("height") || !bitmap.contains("png") || !bitmap["png"].is_string() ||
        !bitmap["width"].is_number_integer() || !bitmap["height"].is_number_integer()) {
      throw Refusal{"an Image bitmap needs width, height and png"};
    }
    const auto width = bitmap["width"].get<long long>();
    const auto height = bitmap["height"].get<long long>();
    const auto side = static_cast<long long>(limits_.maxBitmapSide);
    if (width <= 0 || height <= 0 || width > side || height > side) {
      throw Refusal{"an Image bitmap is larger than " + std::to_string(side) + " pixels a side"};
    }
    const auto bytes = base64Decode(bitmap["png"].get<std::string>());
    if (!bytes) throw Refusal{"an Image bitmap is not base64"};
    DecodeBudget budget;
    if (limits_.deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *limits_.deadline - std::chrono::steady_clock::now());
      budget.time = std::min(budget.time, left);
    }
    const auto image = UIImage::fromData(*bytes, budget);
    if (!image || image->width() != width || image->height() != height) {
      throw Refusal{"an Image bitmap is not a PNG of its stated size"};
    }
  }

  const ViewArchiveLimits& limits_;
  std::size_t nodes_ = 0;
};

}  // namespace

Properties encodeViewArchive(const View& view) {
  Properties json{{"kind", view.kind()}};
  if (!view.properties().empty()) json["props"] = view.properties();
  if (!view.modifiers().empty()) {
    Properties modifiers = Properties::array();
    for (const auto& modifier : view.modifiers()) {
      Properties entry{{"name", modifier.name}};
      if (!modifier.properties.empty()) entry["props"] = modifier.properties;
      if (!modifier.content.empty()) entry["content"] = encodeAll(modifier.content);
      modifiers.push_back(std::move(entry));
    }
    json["modifiers"] = std::move(modifiers);
  }
  if (!view.children().empty()) json["children"] = encodeAll(view.children());
  return json;
}

ViewArchiveResult decodeViewArchive(const Properties& archive, const ViewArchiveLimits& limits) {
  try {
    Decoder decoder(limits);
    return {decoder.node(archive, 1), {}};
  } catch (const Refusal& refusal) {
    return {std::nullopt, refusal.reason};
  }
}

ViewArchiveResult decodeViewArchiveText(std::string_view text, const ViewArchiveLimits& limits) {
  if (text.size() > limits.maxBytes) {
    return {std::nullopt, "the archive is larger than " + std::to_string(limits.maxBytes) + " bytes"};
  }
  Properties archive;
  try {
    archive = parseOrderedJSONText(text, limits.deadline);
  } catch (const DecodingTimedOut&) {
    return {std::nullopt, "the archive was not read within its time limit"};
  } catch (const DecodingError& error) {
    return {std::nullopt, std::string("the archive is not JSON: ") + error.what()};
  }
  return decodeViewArchive(archive, limits);
}

}  // namespace platform
