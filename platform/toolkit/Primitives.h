#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/imaging/UIImage.h"
#include "platform/toolkit/LocalizedStringKey.h"
#include "platform/toolkit/Styles.h"

namespace platform {

// Decoded pixels with the encoded image (as base64) that the archive carries
// for them: a JPEG when every pixel is opaque and there are a few thousand
// (a cover: a tenth of a PNG's bytes), else a PNG. Shared by every copy of a view and never
// changed, so a tree read once is painted any number of times without decoding again.
struct DecodedBitmap {
  enum class Format { png, jpeg };
  // An image made for the archive: its pixels are those the encoding gives
  // back, so the tree a host reads is the tree that was sent.
  static std::shared_ptr<const DecodedBitmap> encoding(const UIImage& image);
  // What stands for an image a reader cannot take (too large, not an image):
  // one pixel of the placeholder grey (gray at opacity 0.3), filling the frame.
  static std::shared_ptr<const DecodedBitmap> placeholder();

  UIImage pixels;
  Format format;
  std::string base64;
};

// A stretch of time, its start not after its end.
struct DateInterval {
  Date start{0};
  Date end{0};
  double duration() const {
    return end.timeIntervalSinceReferenceDate() - start.timeIntervalSinceReferenceDate();
  }
  bool operator==(const DateInterval&) const = default;
};
// The primitives a view tree is made of: each a value with typed fields. The
// children of stacks, buttons and gauges live in the view node that holds
// the primitive.
namespace primitive {

struct ZStack {
  Alignment alignment = Alignment::center;
  bool operator==(const ZStack&) const = default;
};
struct HStack {
  VerticalAlignment alignment = VerticalAlignment::center;
  std::optional<double> spacing;  // none: the toolkit's default
  bool operator==(const HStack&) const = default;
};
struct VStack {
  HorizontalAlignment alignment = HorizontalAlignment::center;
  std::optional<double> spacing;  // none: the toolkit's default
  bool operator==(const VStack&) const = default;
};
struct Spacer {
  bool operator==(const Spacer&) const = default;
};
// One id per child, in order; ids need not be unique.
struct ForEach {
  std::vector<std::string> ids;
  bool operator==(const ForEach&) const = default;
};
// A string shown as it is, or a translatable text.
struct Text {
  std::variant<std::string, LocalizedStringKey> content;

  // What is shown: the string, or the key's translation (else its literal text).
  std::string shownText() const;
  bool operator==(const Text&) const = default;
};
struct Label {
  LocalizedStringKey title{""};
  std::string systemImage;
  bool operator==(const Label&) const = default;
};
// A system symbol, sized by the font and coloured by the foreground style.
struct SymbolImage {
  std::string systemName;
  bool operator==(const SymbolImage&) const = default;
};
struct BitmapImage {
  std::shared_ptr<const DecodedBitmap> bitmap;
  const UIImage& pixels() const { return bitmap->pixels; }
  bool operator==(const BitmapImage& other) const;
};
struct Divider {
  bool operator==(const Divider&) const = default;
};
// Evenly spaced colours between two unit points.
struct LinearGradient {
  std::vector<Color> colors;
  UnitPoint startPoint;
  UnitPoint endPoint;
  bool operator==(const LinearGradient&) const = default;
};
struct RoundedRectangle {
  double cornerRadius = 0;
  RoundedCornerStyle style = RoundedCornerStyle::continuous;
  bool operator==(const RoundedRectangle&) const = default;
};
struct Capsule {
  RoundedCornerStyle style = RoundedCornerStyle::continuous;
  bool operator==(const Capsule&) const = default;
};
struct Circle {
  bool operator==(const Circle&) const = default;
};
// A colour used as a view: it fills what it is given.
struct ColorFill {
  Color color = Color::black();
  bool operator==(const ColorFill&) const = default;
};
// Runs the intent named by its type name when tapped; its one child is the label.
struct Button {
  std::string intent;
  bool operator==(const Button&) const = default;
};
// A static bar at value / total.
struct LinearProgress {
  double value = 0;
  double total = 1;
  bool operator==(const LinearProgress&) const = default;
};
// A bar the host fills from empty at start to full at end on its own clock.
struct TimerProgress {
  DateInterval interval;
  bool countsDown = false;
  bool operator==(const TimerProgress&) const = default;
};
// A value within bounds; its one child is the label.
struct Gauge {
  double value = 0;
  double minimum = 0;
  double maximum = 1;
  bool operator==(const Gauge&) const = default;
};

}  // namespace primitive

// One closed sum of every primitive: a visit that misses one does not compile.
using Primitive =
    std::variant<primitive::ZStack, primitive::HStack, primitive::VStack, primitive::Spacer,
                 primitive::ForEach, primitive::Text, primitive::Label, primitive::SymbolImage,
                 primitive::BitmapImage, primitive::Divider, primitive::LinearGradient,
                 primitive::RoundedRectangle, primitive::Capsule, primitive::Circle,
                 primitive::ColorFill, primitive::Button, primitive::LinearProgress,
                 primitive::TimerProgress, primitive::Gauge>;

}  // namespace platform
