/*
 * Maps each primitive, modifier and style value to its archived form through specialisations of
 * one template. A coder hands `fields` an io object and a value: with a writer the value is const
 * and its members are copied out, with a reader the same calls assign them. Primitives and
 * modifiers add an archive name and an Arity; style values and LocalizedStringKey have neither, as
 * they sit inside a property. Since one body serves both directions, a member that decides which
 * others are listed has to be visited before them. The strings are the format itself, so changing
 * one breaks the match with archives already written.
 */
#pragma once

// The archive coder's own table: what each primitive and modifier is called
// in the archive and which properties it holds. Only the coder includes it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/View.h"

namespace platform::archive {

// `Archived<T>` names a primitive or modifier and lists its properties once:
// `fields` visits them in archive order with a writer (encoding) or a reader
// (decoding), so the two directions cannot drift apart.

// How many children (or, for a modifier, content views) a value takes.
struct Arity {
  // Both ends are inclusive: kOne is {1, 1}, which means exactly one.
  std::size_t minimum;
  std::size_t maximum;
};
constexpr Arity kNone{0, 0};
constexpr Arity kOne{1, 1};
// Zero is within range, so an empty stack or ForEach is a legal value; the upper end bounds how
// many children one node may claim.
constexpr Arity kMany{0, 4096};

// A check receives the value after it has been read as its own type; for an optional field that is
// the contained value, and a field left out is not checked. Zero passes, -0.5 fails, and NaN fails
// because NaN >= 0 is false.
constexpr auto nonNegative = [](double value) { return value >= 0; };
constexpr auto positive = [](int value) { return value > 0; };

// The lower end is open and the upper one closed: 0 fails, 0.5 and 1000 pass, 1000.5 fails.
constexpr auto pointSize = [](double size) { return size > 0 && size <= 1000; };

// Left undefined, so using a type that has no specialisation fails to compile instead of being
// archived with no fields.
template <typename T>
struct Archived;

// The style values a property holds: one object each, read and written through
// the same `fields`. The reader starts from a value of the type and replaces
// every field it lists.
template <>
struct Archived<Color> {
  // Adds its keys to whatever object `io` is already working on and opens none of its own;
  // ShapeStyle relies on this.
  static void fields(auto& io, auto& v) {
    io.field("name", v.name_);
    io.field("opacity", v.opacity_);
  }
};
template <>
struct Archived<ShapeStyle> {
  static void fields(auto& io, auto& v) {
    // Has to come first: when decoding, this call sets kind_, and the switch below then picks the
    // one payload to read. If the kind cannot be read, the reader ignores the calls that follow.
    io.field("kind", v.kind_);
    switch (v.kind_) {
      case ShapeStyle::Kind::color:
        // Runs on the same io, so the colour's "name" and "opacity" lie beside "kind" in one
        // object, not in a nested one.
        return Archived<Color>::fields(io, v.color_);
      case ShapeStyle::Kind::hierarchical:
        return io.field("level", v.level_);
      case ShapeStyle::Kind::material:
        return io.field("material", v.material_);
    }
  }
};
template <>
struct Archived<Font> {
  static void fields(auto& io, auto& v) {
    io.field("textStyle", v.textStyle_);
    io.field("size", v.size_, pointSize);
    io.field("weight", v.weight_);
    // Exactly one of the two must be set. A size of 12 with no text style gives false != true and
    // passes; both set or both missing gives equal sides and fails. The writer ignores this rule,
    // so a font breaking it would be written and then refused on reading.
    io.holds(v.textStyle_.has_value() != v.size_.has_value());
  }
};
template <>
struct Archived<Shape> {
  static void fields(auto& io, auto& v) {
    // Read before the conditions below, which depend on it. A member skipped for this kind is not
    // written, and on reading it keeps the starting value.
    io.field("kind", v.kind_);
    if (v.kind_ == Shape::Kind::roundedRectangle) {
      io.field("cornerRadius", v.cornerRadius_, nonNegative);
    }
    // A circle has no corners to style, so neither direction touches style_ for it.
    if (v.kind_ != Shape::Kind::circle) io.field("style", v.style_);
  }
};

// A localised text is a list of one-key segments, {"literal": ...} or
// {"argument": ...}; a translated one travels as {"segments", "translation"}.
template <>
struct Archived<LocalizedStringKey> {
  static constexpr const char* segmentNames[2] = {"literal", "argument"};  // by isArgument
  static constexpr const char* segmentsName = "segments";
  static constexpr const char* translationName = "translation";

  // Goes its own way instead of using `fields`, because the result may be an array, and
  // ObjectWriter builds only objects.
  static Properties write(const LocalizedStringKey& key) {
    Properties segments = Properties::array();
    for (const auto& segment : key.segments_) {
      // The bool serves as the index: false gives "literal", true gives "argument". A text made of
      // "Track " and the argument "7" becomes [{"literal": "Track "}, {"argument": "7"}].
      segments.push_back(Properties{{segmentNames[segment.isArgument], segment.text}});
    }
    if (!key.translation_) return segments;
    return Properties{{segmentsName, std::move(segments)}, {translationName, *key.translation_}};
  }

  // Accepts both forms that write produces. The translation is taken from the archive and not
  // looked up again, so a decoded text shows what its encoder found, whatever string tables are
  // current here.
  static std::optional<LocalizedStringKey> read(const Properties& json) {
    if (json.is_object()) {
      const auto segments = json.find(segmentsName);
      const auto translation = json.find(translationName);
      // Two entries in all, with both names found, rules out any further key.
      if (json.size() != 2 || segments == json.end() || translation == json.end() ||
          !translation->is_string() || !segments->is_array()) {
        return std::nullopt;
      }
      // Recurses one level at most: the check above made sure that this is an array, so the call
      // goes straight to the list branch below.
      auto key = read(*segments);
      if (key) key->translation_ = translation->get<std::string>();
      return key;
    }
    // A text has at least one segment, even if its string is empty, so an empty list is refused.
    if (!json.is_array() || json.empty()) return std::nullopt;
    std::vector<LocalizedStringKey::Segment> segments;
    for (const auto& element : json) {
      // The size test comes before begin() is dereferenced, since an empty object has no first
      // entry.
      if (!element.is_object() || element.size() != 1 || !element.begin()->is_string()) {
        return std::nullopt;
      }
      const std::string& name = element.begin().key();
      if (name != segmentNames[0] && name != segmentNames[1]) return std::nullopt;
      segments.push_back({name == segmentNames[1], element.begin()->get<std::string>()});
    }
    return LocalizedStringKey(std::move(segments), std::nullopt);
  }
};

template <>
struct Archived<primitive::ZStack> {
  static constexpr const char* name = "ZStack";
  static constexpr Arity children = kMany;
  static void fields(auto& io, auto& v) { io.field("alignment", v.alignment); }
};
template <>
struct Archived<primitive::HStack> {
  static constexpr const char* name = "HStack";
  static constexpr Arity children = kMany;
  static void fields(auto& io, auto& v) {
    io.field("alignment", v.alignment);
    io.field("spacing", v.spacing);
  }
};
template <>
struct Archived<primitive::VStack> {
  static constexpr const char* name = "VStack";
  static constexpr Arity children = kMany;
  static void fields(auto& io, auto& v) {
    io.field("alignment", v.alignment);
    io.field("spacing", v.spacing);
  }
};
template <>
struct Archived<primitive::Spacer> {
  static constexpr const char* name = "Spacer";
  static constexpr Arity children = kNone;
  // Nothing to list, but the function still exists so that generic code can call `fields` on this
  // type as on the others.
  static void fields(auto&, auto&) {}
};
template <>
struct Archived<primitive::ForEach> {
  static constexpr const char* name = "ForEach";
  static constexpr Arity children = kMany;
  // Only the ids are a property; the child views are not visited by `fields`, and `children`
  // states just how many there may be.
  static void fields(auto& io, auto& v) { io.field("ids", v.ids); }
};
template <>
struct Archived<primitive::Text> {
  static constexpr const char* name = "Text";
  static constexpr Arity children = kNone;
  // One member is stored under one of two names, depending on which sort of text it holds. The io
  // passed in must offer `either`; a plain ObjectWriter has only `field` and `holds`.
  static void fields(auto& io, auto& v) { io.either("verbatim", "localized", v.content); }
};
template <>
struct Archived<primitive::Label> {
  static constexpr const char* name = "Label";
  static constexpr Arity children = kNone;
  static void fields(auto& io, auto& v) {
    io.field("title", v.title);
    io.field("systemImage", v.systemImage);
  }
};
template <>
struct Archived<primitive::SymbolImage> {
  // Shared with BitmapImage, so the name alone does not settle the type when decoding:
  // "systemName" marks this one and "bitmap" the other.
  static constexpr const char* name = "Image";
  static constexpr Arity children = kNone;
  static void fields(auto& io, auto& v) { io.field("systemName", v.systemName); }
};
template <>
struct Archived<primitive::BitmapImage> {
  static constexpr const char* name = "Image";
  static constexpr Arity children = kNone;
  static void fields(auto& io, auto& v) { io.field("bitmap", v.bitmap); }
};
template <>
struct Archived<primitive::Divider> {
  static constexpr const char* name = "Divider";
  static constexpr Arity children = kNone;
  static void fields(auto&, auto&) {}
};
template <>
struct Archived<primitive::LinearGradient> {
  static constexpr const char* name = "LinearGradient";
  static constexpr Arity children = kNone;
  static void fields(auto& io, auto& v) {
    // The limit on the number of colours is not set here but in the `read` overload for a vector
    // of Color.
    io.field("colors", v.colors);
    io.field("startPoint", v.startPoint);
    io.field("endPoint", v.endPoint);
  }
};
template <>
struct Archived<primitive::RoundedRectangle> {
  static constexpr const char* name = "RoundedRectangle";
  static constexpr Arity children = kNone;
  static void fields(auto& io, auto& v) {
    // The same keys as in Archived<Shape>, without "kind", because the primitive's name already
    // says which shape it is.
    io.field("cornerRadius", v.cornerRadius, nonNegative);
    io.field("style", v.style);
  }
};
template <>
struct Archived<primitive::Capsule> {
  static constexpr const char* name = "Capsule";
  static constexpr Arity children = kNone;
  static void fields(auto& io, auto& v) { io.field("style", v.style); }
};
template <>
struct Archived<primitive::Circle> {
  static constexpr const char* name = "Circle";
  static constexpr Arity children = kNone;
  static void fields(auto&, auto&) {}
};
template <>
struct Archived<primitive::ColorFill> {
  // The archive name differs from the type's name; the archive string is the one that must stay
  // stable.
  static constexpr const char* name = "Color";
  static constexpr Arity children = kNone;
  // The colour is an object of its own under "color", unlike in ShapeStyle, where its keys are
  // merged with the style's.
  static void fields(auto& io, auto& v) { io.field("color", v.color); }
};
template <>
struct Archived<primitive::Button> {
  static constexpr const char* name = "Button";
  static constexpr Arity children = kOne;
  static void fields(auto& io, auto& v) { io.field("intent", v.intent); }
};
template <>
struct Archived<primitive::LinearProgress> {
  // Also the name of TimerProgress. The properties tell them apart: "value" and "total" here,
  // "timerInterval" and "countsDown" there.
  static constexpr const char* name = "ProgressView";
  static constexpr Arity children = kNone;
  static void fields(auto& io, auto& v) {
    io.field("value", v.value);
    io.field("total", v.total);
  }
};
template <>
struct Archived<primitive::TimerProgress> {
  static constexpr const char* name = "ProgressView";
  static constexpr Arity children = kNone;
  static void fields(auto& io, auto& v) {
    io.field("timerInterval", v.interval);
    io.field("countsDown", v.countsDown);
  }
};
template <>
struct Archived<primitive::Gauge> {
  static constexpr const char* name = "Gauge";
  // Like Button, it takes exactly one child, so a label made of several views has to be wrapped in
  // a container first.
  static constexpr Arity children = kOne;
  static void fields(auto& io, auto& v) {
    io.field("value", v.value);
    io.field("minimum", v.minimum);
    io.field("maximum", v.maximum);
  }
};

template <>
struct Archived<modifier::Font> {
  static constexpr const char* name = "font";
  // Counts the views a modifier carries in itself, not the view it is applied to, which is why
  // most modifiers have none.
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) { io.field("font", v.font); }
};
template <>
struct Archived<modifier::ForegroundStyle> {
  static constexpr const char* name = "foregroundStyle";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) { io.field("style", v.style); }
};
template <>
struct Archived<modifier::Italic> {
  static constexpr const char* name = "italic";
  static constexpr Arity content = kNone;
  static void fields(auto&, auto&) {}
};
template <>
struct Archived<modifier::LineLimit> {
  static constexpr const char* name = "lineLimit";
  static constexpr Arity content = kNone;
  // The smallest limit accepted is 1; 0 is refused.
  static void fields(auto& io, auto& v) { io.field("lines", v.lines, positive); }
};
template <>
struct Archived<modifier::Padding> {
  static constexpr const char* name = "padding";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) {
    io.field("edges", v.edges);
    io.field("length", v.length);
  }
};
template <>
struct Archived<modifier::Frame> {
  static constexpr const char* name = "frame";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) {
    // Zero is a valid side; a negative one is refused.
    io.field("width", v.width, nonNegative);
    io.field("height", v.height, nonNegative);
    io.field("alignment", v.alignment);
  }
};
template <>
struct Archived<modifier::ClipShape> {
  static constexpr const char* name = "clipShape";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) { io.field("shape", v.shape); }
};
template <>
struct Archived<modifier::Shadow> {
  static constexpr const char* name = "shadow";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) {
    io.field("color", v.color);
    io.field("radius", v.radius, nonNegative);
    // The offsets carry no check, as a shadow may fall to either side; only the radius has to be
    // non-negative.
    io.field("x", v.x);
    io.field("y", v.y);
  }
};
template <>
struct Archived<modifier::Overlay> {
  static constexpr const char* name = "overlay";
  // Has to agree with `fields`: a modifier that calls io.content declares kOne, and one that does
  // not declares kNone.
  static constexpr Arity content = kOne;
  static void fields(auto& io, auto& v) {
    io.field("alignment", v.alignment);
    io.content(v.content);
  }
};
template <>
struct Archived<modifier::Background> {
  static constexpr const char* name = "background";
  // Filled from a style and a shape, both plain properties, so unlike Overlay it holds no view.
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) {
    io.field("style", v.style);
    io.field("shape", v.shape);
  }
};
template <>
struct Archived<modifier::Tint> {
  static constexpr const char* name = "tint";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) { io.field("style", v.style); }
};
template <>
struct Archived<modifier::ButtonStyle> {
  static constexpr const char* name = "buttonStyle";
  static constexpr Arity content = kNone;
  // The value parameter is unnamed because the string is fixed and no member is involved.
  // Supporting a second style would need a member and a `field` call in place of the constant.
  static void fields(auto& io, auto&) { io.constant("style", "plain"); }
};
template <>
struct Archived<modifier::GaugeStyle> {
  static constexpr const char* name = "gaugeStyle";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto&) { io.constant("style", "accessoryCircularCapacity"); }
};
template <>
struct Archived<modifier::WidgetURL> {
  static constexpr const char* name = "widgetURL";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) { io.field("url", v.url); }
};
template <>
struct Archived<modifier::ContainerBackground> {
  static constexpr const char* name = "containerBackground";
  static constexpr Arity content = kOne;
  static void fields(auto& io, auto& v) {
    // A fixed property, listed first and so ahead of the alignment in archive order; the
    // modifier's own data starts on the next line.
    io.constant("placement", "widget");
    io.field("alignment", v.alignment);
    io.content(v.content);
  }
};
template <>
struct Archived<modifier::IgnoresSafeArea> {
  static constexpr const char* name = "ignoresSafeArea";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto&) {
    io.constant("regions", "all");
    io.constant("edges", "all");
  }
};
template <>
struct Archived<modifier::Fill> {
  static constexpr const char* name = "fill";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) { io.field("style", v.style); }
};
template <>
struct Archived<modifier::Resizable> {
  static constexpr const char* name = "resizable";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) {
    io.field("capInsets", v.capInsets);
    io.field("resizingMode", v.resizingMode);
  }
};
template <>
struct Archived<modifier::AspectRatio> {
  static constexpr const char* name = "aspectRatio";
  static constexpr Arity content = kNone;
  static void fields(auto& io, auto& v) {
    io.field("ratio", v.ratio, nonNegative);
    io.field("contentMode", v.contentMode);
  }
};

}  // namespace platform::archive
