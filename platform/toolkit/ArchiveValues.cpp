/*
 * Converts property values to and from JSON. `write` and `read` are overload sets: the argument's
 * type picks the writer, and a typed null pointer picks the reader. Style values go through
 * writeObject and readObject, which run the field list of Archived<T> over an ObjectWriter or an
 * ObjectReader, while points, insets, dates and lists are handled by hand. A failed read yields an
 * empty optional that the enclosing read passes on, so one bad nested value rejects the whole.
 * Bitmaps have a separate reader that takes a size limit and reports a reason.
 */
#include "platform/toolkit/ArchiveValues.h"

#include "platform/toolkit/ArchiveSchema.h"

#include "platform/imaging/JpegDecoder.h"
#include "platform/imaging/PngCodec.h"

#include <climits>
#include <cmath>

#include "platform/foundation/Base64.h"
#include "platform/imaging/UIImage.h"

namespace platform::archive {
namespace {

bool isFiniteNumber(const Properties& json) {
  return json.is_number() && std::isfinite(json.get<double>());
}

// Reads the fields a value lists into a copy of `value`; any field missing
// (unless optional), of the wrong type or failing its check, or a broken rule
// over the fields, and nothing is read.
class ObjectReader {
 public:
  // Anything but an object starts out failed, which turns each later `field` call into a no-op.
  // The JSON is held by reference and must outlive the reader.
  explicit ObjectReader(const Properties& json) : json_(json), ok_(json.is_object()) {}

  template <typename T, typename Check = std::nullptr_t>
  void field(const char* name, T& out, Check check = nullptr) {
    if (!ok_) return;
    const auto it = json_.find(name);
    if constexpr (IsOptional<T>::value) {
      if (it == json_.end()) {
        // Clears what the starting value held; otherwise a font archived with only a size could
        // keep its seed's text style and break the one-of-two rule.
        out = std::nullopt;
        return;
      }
      // A key that is present must hold a good value: JSON null is refused, not treated as left
      // out.
      out = take<typename IsOptional<T>::Value>(*it, check);
    } else {
      if (it == json_.end()) {
        ok_ = false;
        return;
      }
      if (auto value = take<T>(*it, check)) out = std::move(*value);
    }
  }
  void holds(bool rule) { ok_ = ok_ && rule; }
  bool ok() const { return ok_; }

 private:
  template <typename T, typename Check>
  std::optional<T> take(const Properties& json, Check check) {
    // The check sees only a value that already has the right type. A font size of 1200 reads as a
    // double, fails pointSize, is reset and marks the whole object as failed.
    auto value = read(json, static_cast<T*>(nullptr));
    if constexpr (!std::is_same_v<Check, std::nullptr_t>) {
      if (value && !check(*value)) value.reset();
    }
    ok_ = ok_ && value.has_value();
    return value;
  }

  const Properties& json_;
  bool ok_;
};

template <typename T>
Properties writeObject(const T& value) {
  struct Writer : ObjectWriter {
    // json_ is protected in ObjectWriter, so it takes a derived type to move it out.
    Properties take() { return std::move(json_); }
  } writer;
  Archived<T>::fields(writer, value);
  return writer.take();
}

// `value` is a private copy used as the starting point, so a failure part way leaves nothing
// half-filled for the caller.
template <typename T>
std::optional<T> readObject(const Properties& json, T value) {
  ObjectReader reader(json);
  Archived<T>::fields(reader, value);
  if (!reader.ok()) return std::nullopt;
  return value;
}

}  // namespace

Properties write(double value) { return value; }
Properties write(int value) { return value; }
// A string literal passed to `write` lands here, since pointer to bool outranks the conversion to
// std::string; wrap it in a std::string first.
Properties write(bool value) { return value; }
Properties write(const std::string& value) { return value; }
Properties write(const Color& value) { return writeObject(value); }
Properties write(const ShapeStyle& value) { return writeObject(value); }
Properties write(const Font& value) { return writeObject(value); }
Properties write(const Shape& value) { return writeObject(value); }
Properties write(const LocalizedStringKey& value) {
  return Archived<LocalizedStringKey>::write(value);
}
Properties write(UnitPoint value) { return Properties{{"x", value.x}, {"y", value.y}}; }
Properties write(const EdgeInsets& value) {
  return Properties{{"top", value.top},
                    {"leading", value.leading},
                    {"bottom", value.bottom},
                    {"trailing", value.trailing}};
}
Properties write(const DateInterval& value) {
  // Plain numbers counted from Date's reference date; reading hands them back to Date's
  // constructor.
  return Properties{{"start", value.start.timeIntervalSinceReferenceDate()},
                    {"end", value.end.timeIntervalSinceReferenceDate()}};
}
// The stored base64 text goes out as it stands, so the pixels are not encoded again. The pointer
// is dereferenced and must not be null.
Properties write(const std::shared_ptr<const DecodedBitmap>& value) {
  return Properties{{"width", value->pixels.width()},
                    {"height", value->pixels.height()},
                    {value->format == DecodedBitmap::Format::jpeg ? "jpeg" : "png", value->base64}};
}

std::optional<double> read(const Properties& json, double*) {
  if (!isFiniteNumber(json)) return std::nullopt;
  return json.get<double>();
}
std::optional<int> read(const Properties& json, int*) {
  // A number written with a fraction is refused, even 3.0.
  if (!json.is_number_integer()) return std::nullopt;
  const auto value = json.get<long long>();
  // Compared as long long before narrowing, so 3000000000 is refused instead of being cut down to
  // an int.
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}
std::optional<bool> read(const Properties& json, bool*) {
  if (!json.is_boolean()) return std::nullopt;
  return json.get<bool>();
}
std::optional<std::string> read(const Properties& json, std::string*) {
  if (!json.is_string()) return std::nullopt;
  return json.get<std::string>();
}
std::optional<Color> read(const Properties& json, Color*) {
  return readObject(json, Color::black());
}
std::optional<ShapeStyle> read(const Properties& json, ShapeStyle*) {
  // Only a starting point: a style read as hierarchical or material replaces the kind and leaves
  // this colour unused.
  return readObject(json, ShapeStyle(Color::black()));
}
std::optional<Font> read(const Properties& json, Font*) { return readObject(json, Font::body()); }
std::optional<Shape> read(const Properties& json, Shape*) {
  return readObject(json, Shape::circle());
}
std::optional<LocalizedStringKey> read(const Properties& json, LocalizedStringKey*) {
  return Archived<LocalizedStringKey>::read(json);
}
std::optional<UnitPoint> read(const Properties& json, UnitPoint*) {
  // Two keys in all and both names present leaves no room for a third. `contains` runs before the
  // json[...] lookups that rely on it.
  if (!json.is_object() || json.size() != 2 || !json.contains("x") || !json.contains("y") ||
      !isFiniteNumber(json["x"]) || !isFiniteNumber(json["y"])) {
    return std::nullopt;
  }
  return UnitPoint{json["x"].get<double>(), json["y"].get<double>()};
}
std::optional<EdgeInsets> read(const Properties& json, EdgeInsets*) {
  if (!json.is_object() || json.size() != 4) return std::nullopt;
  double sides[4];
  const char* names[4] = {"top", "leading", "bottom", "trailing"};
  for (int i = 0; i < 4; ++i) {
    if (!json.contains(names[i]) || !isFiniteNumber(json[names[i]])) return std::nullopt;
    sides[i] = json[names[i]].get<double>();
  }
  // Filled by position, so `names` has to keep the order of the members of EdgeInsets.
  return EdgeInsets{sides[0], sides[1], sides[2], sides[3]};
}
std::optional<DateInterval> read(const Properties& json, DateInterval*) {
  if (!json.is_object() || json.size() != 2 || !json.contains("start") || !json.contains("end") ||
      !isFiniteNumber(json["start"]) || !isFiniteNumber(json["end"])) {
    return std::nullopt;
  }
  const double start = json["start"].get<double>();
  const double end = json["end"].get<double>();
  // Equal ends pass and give an interval of zero length.
  if (start > end) return std::nullopt;
  return DateInterval{Date(start), Date(end)};
}
// Gradients take between one and sixteen colours.
std::optional<std::vector<Color>> read(const Properties& json, std::vector<Color>*) {
  if (!json.is_array() || json.empty() || json.size() > 16) return std::nullopt;
  std::vector<Color> colors;
  for (const auto& entry : json) {
    auto color = read(entry, static_cast<Color*>(nullptr));
    if (!color) return std::nullopt;
    colors.push_back(*color);
  }
  return colors;
}
std::optional<std::vector<std::string>> read(const Properties& json, std::vector<std::string>*) {
  // Unlike the list of colours, this one may be empty and has no upper count.
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> list;
  for (const auto& entry : json) {
    if (!entry.is_string()) return std::nullopt;
    list.push_back(entry.get<std::string>());
  }
  return list;
}

// Runs the cheap tests first: keys and types, stated size, base64, leading bytes, and only then
// the full decode. `reason` is set on each failure and left alone on success.
std::shared_ptr<const DecodedBitmap> readBitmap(const Properties& json, std::size_t maxSide,
                                                std::string& reason) {
  const bool jpeg = json.is_object() && json.contains("jpeg");
  const char* key = jpeg ? "jpeg" : "png";
  // With exactly three keys, a bitmap naming both formats fails on the count, and one naming
  // neither fails on the missing "png".
  if (!json.is_object() || json.size() != 3 || !json.contains("width") ||
      !json.contains("height") || !json.contains(key) || !json[key].is_string() ||
      !json["width"].is_number_integer() || !json["height"].is_number_integer()) {
    reason = "an Image bitmap needs width, height and png or jpeg";
    return nullptr;
  }
  const auto width = json["width"].get<long long>();
  const auto height = json["height"].get<long long>();
  const auto side = static_cast<long long>(maxSide);
  // The limit itself is allowed: with a maxSide of 1024, 1024 passes and 1025 fails.
  if (width <= 0 || height <= 0 || width > side || height > side) {
    reason = "an Image bitmap is larger than " + std::to_string(side) + " pixels a side";
    return nullptr;
  }
  const std::string& text = json[key].get_ref<const std::string&>();
  const auto bytes = base64Decode(text);
  if (!bytes) {
    reason = "an Image bitmap is not base64";
    return nullptr;
  }
  // The bytes must match the key they came under, so a PNG stored as "jpeg" is refused before any
  // decoding.
  const bool formatMatches = jpeg ? imaging::looksLikeJpeg(*bytes) : imaging::looksLikePng(*bytes);
  auto image = formatMatches ? UIImage::fromData(*bytes) : std::nullopt;
  // The stated size was what passed the limit, so the decoded image has to have that very size.
  if (!image || image->width() != width || image->height() != height) {
    reason =
        std::string("an Image bitmap is not a ") + (jpeg ? "JPEG" : "PNG") + " of its stated size";
    return nullptr;
  }
  // Decoded here once; painting reads these pixels.
  return std::make_shared<const DecodedBitmap>(DecodedBitmap{
      std::move(*image), jpeg ? DecodedBitmap::Format::jpeg : DecodedBitmap::Format::png, text});
}

}  // namespace platform::archive
