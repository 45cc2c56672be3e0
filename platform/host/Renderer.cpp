/*
 * Draws a laid-out widget tree onto a canvas as it looks at one given moment. Renderer::paint
 * clips a home-screen widget to its corners and hands the root box to a Painter, which walks the
 * tree depth first, choosing by a box's layer and, for content, by its view's kind. The foreground
 * colour travels down as an argument, while canvas, symbols, moment and accessory flag stay fixed
 * for the walk. Frames are used as they stand, without moving the canvas, so a child's frame must
 * be in the same coordinates as its parent's.
 */
#include "platform/host/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/foundation/Base64.h"
#include "platform/host/ColorPalette.h"
#include "platform/host/FontTable.h"
#include "platform/imaging/UIImage.h"

namespace platform {
namespace {

// The capacity gauge's ring is this share of its side thick (6 pt at 72 pt),
// and its outer edge stays this far inside the frame, antialiasing included.
constexpr double kGaugeRingShare = 0.085;
constexpr double kGaugeRingInsetPoints = 1;

// A missing key, a value that is not a number and properties that are not an object all give the
// fallback, so callers need no checks of their own.
double numberOr(const Properties& properties, const char* key, double fallback) {
  if (!properties.is_object() || !properties.contains(key) || !properties[key].is_number()) return fallback;
  return properties[key].get<double>();
}

// The comparison is negated because any comparison with NaN is false, which sends NaN to 0 as
// well. Infinity becomes 1.
double clampedFraction(double fraction) {
  if (!(fraction >= 0)) return 0;  // negative or not a number
  return std::min(fraction, 1.0);
}

// The coordinates fall back one by one: an object with only x keeps the fallback's y.
UnitPoint unitPointOr(const Properties& properties, const char* key, UnitPoint fallback) {
  if (!properties.contains(key) || !properties[key].is_object()) return fallback;
  return UnitPoint{numberOr(properties[key], "x", fallback.x), numberOr(properties[key], "y", fallback.y)};
}

// The content mode of a bitmap image, from its aspectRatio modifier; none: stretched.
std::optional<ContentMode> contentModeOf(const View& view) {
  std::optional<ContentMode> mode;
  // The loop runs on after a match, so the last aspectRatio with a string contentMode decides.
  for (const Modifier& modifier : view.modifiers()) {
    if (modifier.name == "aspectRatio" && modifier.properties.contains("contentMode") &&
        modifier.properties["contentMode"].is_string()) {
      mode = contentModeFromString(modifier.properties["contentMode"].get<std::string>());
    }
  }
  return mode;
}

class Painter {
 public:
  Painter(Canvas& canvas, SymbolTable& symbols, Date moment, bool accessory)
      : canvas_(canvas), symbols_(symbols), moment_(moment), accessory_(accessory) {}

  // `inherited`: the nearest colour foreground around the box, which the
  // hierarchical levels take.
  void paintBox(const LayoutBox& box, RGBAColor inherited) {
    // Only a plain colour replaces the inherited one. A secondary style leaves it alone, so
    // secondary nested in secondary is dimmed once, not twice.
    if (box.environment.foreground.kind() == ShapeStyle::Kind::color) {
      inherited = color(box.environment.foreground.color());
    }
    switch (box.layer) {
      case LayoutBox::Layer::content: return paintContent(box, inherited);
      case LayoutBox::Layer::padding:
      case LayoutBox::Layer::frame:
      case LayoutBox::Layer::ignoresSafeArea:
      case LayoutBox::Layer::overlay: return paintChildren(box, inherited);
      case LayoutBox::Layer::background:
        // The fill comes before the children so that they are drawn over it. Without both a shape
        // and a style only the children are painted.
        if (box.shape && box.style) fillStyle(CanvasShape::fromShape(*box.shape, box.frame), *box.style, inherited);
        return paintChildren(box, inherited);
      case LayoutBox::Layer::clip:
        // The clip holds until restore; without the pair it would also cut the boxes painted after
        // this one.
        canvas_.save();
        if (box.shape) canvas_.clip(CanvasShape::fromShape(*box.shape, box.frame));
        paintChildren(box, inherited);
        canvas_.restore();
        return;
      case LayoutBox::Layer::shadow: {
        // The children are painted into one layer, so the shadow belongs to the group and not to
        // each child. beginLayer must be matched by endLayerWithShadow.
        canvas_.beginLayer();
        paintChildren(box, inherited);
        const ShadowStyle shadow = box.shadow.value_or(ShadowStyle{});
        canvas_.endLayerWithShadow(CanvasShadow{color(shadow.color), shadow.radius, shadow.x, shadow.y});
        return;
      }
      // The first child is taken as the background and the rest as content, so an accessory starts
      // at index 1.
      case LayoutBox::Layer::containerBackground:
        // A lock screen shows the wallpaper instead of a container background.
        for (std::size_t i = accessory_ ? 1 : 0; i < box.children.size(); ++i) {
          paintBox(box.children[i], inherited);
        }
        return;
    }
  }

 private:
  void paintChildren(const LayoutBox& box, RGBAColor inherited) {
    for (const LayoutBox& child : box.children) paintBox(child, inherited);
  }

  // A colour as drawn: a lock screen draws everything white, keeping the alpha.
  RGBAColor color(const Color& value) const {
    // On a lock screen a half-transparent red {1, 0, 0, 0.5} becomes {1, 1, 1, 0.5}: differences
    // in alpha are what keeps parts distinguishable. Bitmap images do not pass through here.
    const RGBAColor resolved = ColorPalette::resolve(value);
    return accessory_ ? RGBAColor{1, 1, 1, resolved.alpha} : resolved;
  }

  // Secondary is the inherited colour with its alpha reduced; the other levels return it
  // unchanged. A material has no single colour, so text or a tint that asks for one also gets the
  // inherited colour.
  RGBAColor styleColor(const ShapeStyle& style, RGBAColor inherited) const {
    switch (style.kind()) {
      case ShapeStyle::Kind::color: return color(style.color());
      case ShapeStyle::Kind::hierarchical:
        return style.level() == HierarchicalShapeStyle::secondary
                   ? inherited.multipliedAlpha(ColorPalette::kSecondaryOpacity)
                   : inherited;
      case ShapeStyle::Kind::material: break;
    }
    return inherited;
  }

  RGBAColor foreground(const LayoutBox& box, RGBAColor inherited) const {
    return styleColor(box.environment.foreground, inherited);
  }

  RGBAColor tint(const LayoutBox& box, RGBAColor inherited) const {
    if (box.environment.tint) return styleColor(*box.environment.tint, inherited);
    return color(Color::accentColor());
  }

  void fillStyle(const CanvasShape& shape, const ShapeStyle& style, RGBAColor inherited) {
    // Materials must branch off here, as styleColor would turn them into a flat colour.
    if (style.kind() == ShapeStyle::Kind::material) return canvas_.fillUltraThinMaterial(shape);
    canvas_.fill(shape, styleColor(style, inherited));
  }

  // Dispatches on the kind string. The kinds handled by name return early, and of these only Gauge
  // paints its children; an unknown kind falls through to painting its children.
  void paintContent(const LayoutBox& box, RGBAColor inherited) {
    const std::string& kind = box.view.kind();
    const Properties& properties = box.view.properties();
    if (kind == "Text") return paintText(box, inherited);
    if (kind == "Image") return paintImage(box, inherited);
    if (kind == "ProgressView") return paintProgress(box, inherited);
    if (kind == "Gauge") return paintGauge(box, inherited);
    if (kind == "Divider") {
      // Snapping to pixels keeps a thin line from being smeared over two pixel rows.
      return canvas_.fill(CanvasShape::rectangle(canvas_.snappedToPixels(box.frame)),
                          foreground(box, inherited).multipliedAlpha(ColorPalette::kDividerOpacity));
    }
    if (kind == "Color") {
      if (properties.contains("color")) {
        if (auto value = Color::fromJson(properties["color"])) canvas_.fill(CanvasShape::rectangle(box.frame), color(*value));
      }
      return;
    }
    if (kind == "LinearGradient") return paintGradient(box);
    if (kind == "RoundedRectangle" || kind == "Capsule" || kind == "Circle") {
      const CanvasShape shape = shapeOf(box);
      // A fill set on the shape itself wins over the foreground of its surroundings.
      return fillStyle(shape, box.fill.value_or(box.environment.foreground), inherited);
    }
    // Stacks, buttons (plain or not: only the label is drawn), labels, ForEach.
    paintChildren(box, inherited);
  }

  static CanvasShape shapeOf(const LayoutBox& box) {
    const Properties& properties = box.view.properties();
    // Any value other than the circular name, or none, means continuous corners. Circle ignores
    // the style.
    const RoundedCornerStyle style =
        properties.contains("style") && properties["style"] == toString(RoundedCornerStyle::circular)
            ? RoundedCornerStyle::circular
            : RoundedCornerStyle::continuous;
    if (box.view.kind() == "Circle") return CanvasShape::circle(box.frame);
    if (box.view.kind() == "Capsule") return CanvasShape::capsule(box.frame, style);
    return CanvasShape::roundedRectangle(box.frame, std::max(0.0, numberOr(properties, "cornerRadius", 0)), style);
  }

  void paintText(const LayoutBox& box, RGBAColor inherited) {
    // The paragraph comes ready from layout; only its colour is settled at paint time.
    if (box.paragraph) canvas_.drawText(*box.paragraph, box.frame.origin, foreground(box, inherited));
  }

  void paintImage(const LayoutBox& box, RGBAColor inherited) {
    const Properties& properties = box.view.properties();
    // A symbol name takes precedence over a bitmap when both are present.
    if (properties.contains("systemName") && properties["systemName"].is_string()) {
      const SymbolGlyph glyph = symbols_.glyphFor(properties["systemName"].get<std::string>());
      canvas_.drawSymbolGlyphs(glyph.utf8(), box.symbolInk.value_or(box.frame), foreground(box, inherited));
      return;
    }
    if (!properties.contains("bitmap") || !properties["bitmap"].contains("png") ||
        !properties["bitmap"]["png"].is_string()) {
      return;
    }
    // Data that fails to decode, as Base64 or as an image, leaves the frame empty without stopping
    // the rest of the widget.
    const auto bytes = base64Decode(properties["bitmap"]["png"].get<std::string>());
    if (!bytes) return;
    const auto image = UIImage::fromData(*bytes);
    if (!image) return;
    canvas_.drawImage(*image, box.frame, contentModeOf(box.view));
  }

  void paintGradient(const LayoutBox& box) {
    const Properties& properties = box.view.properties();
    std::vector<RGBAColor> colors;
    if (properties.contains("colors") && properties["colors"].is_array()) {
      for (const auto& entry : properties["colors"]) {
        // Entries that are not colours are dropped, so the list can be shorter than the JSON
        // array, or empty.
        if (auto value = Color::fromJson(entry)) colors.push_back(color(*value));
      }
    }
    canvas_.fillLinearGradient(CanvasShape::rectangle(box.frame), unitPointOr(properties, "startPoint", UnitPoint::top()),
                               unitPointOr(properties, "endPoint", UnitPoint::bottom()), colors);
  }

  // A capsule track in the foreground and a capsule fill in the tint from its leading end.
  void paintBar(const Rect& track, double fraction, const LayoutBox& box, RGBAColor inherited) {
    const CanvasShape trackShape = CanvasShape::capsule(track, RoundedCornerStyle::continuous);
    canvas_.fill(trackShape, foreground(box, inherited).multipliedAlpha(ColorPalette::kTrackOpacity));
    // An empty bar still shows its track, drawn just above.
    if (fraction <= 0) return;
    // Both ends round; inside the track, so a fill shorter than it is high stays in it.
    canvas_.save();
    canvas_.clip(trackShape);
    // The fill's width is the track's times the fraction: 200 wide at 0.25 gives 50.
    canvas_.fill(CanvasShape::capsule(Rect{track.origin, {track.size.width * fraction, track.size.height}},
                                      RoundedCornerStyle::continuous),
                 tint(box, inherited));
    canvas_.restore();
  }

  void paintProgress(const LayoutBox& box, RGBAColor inherited) {
    const Properties& properties = box.view.properties();
    const Rect track = box.track.value_or(box.frame);
    if (!properties.contains("timerInterval")) {
      const double total = numberOr(properties, "total", 1);
      // A value of 3 with a total of 4 gives 0.75. A total of zero or less gives an empty bar
      // instead of a division by zero.
      const double fraction = total > 0 ? clampedFraction(numberOr(properties, "value", 0) / total) : 0;
      return paintBar(track, fraction, box, inherited);
    }
    const Properties& interval = properties["timerInterval"];
    const double start = numberOr(interval, "start", 0);
    // A missing end equals the start, which makes a zero-length interval.
    const double end = numberOr(interval, "end", start);
    const bool countsDown = properties.contains("countsDown") && properties["countsDown"].is_boolean() &&
                            properties["countsDown"].get<bool>();
    // The interval's start and end must be seconds since the same reference date for the
    // subtraction below to hold.
    const double now = moment_.timeIntervalSinceReferenceDate();
    const double length = end - start;
    // A zero-length interval is complete from its start on.
    const double elapsedFraction = length > 0 ? clampedFraction((now - start) / length) : (now >= start ? 1 : 0);
    // With start 100, end 500 and now 200 the fraction is 0.25 and elapsed is 100: counting up
    // shows 1:40, counting down shows 5:00 and a bar at 0.75. The finite check avoids zero times
    // infinity, which is not a number.
    const double elapsed = std::isfinite(length) && length > 0 ? elapsedFraction * length : 0;
    paintBar(track, countsDown ? 1 - elapsedFraction : elapsedFraction, box, inherited);
    // The label is formatted from the same moment as the bar, so the two agree.
    if (box.valueLabel) {
      canvas_.drawTextInBox(formatProgressTime(countsDown ? length - elapsed : elapsed), *box.valueLabel,
                            Font::caption2(), inherited.multipliedAlpha(ColorPalette::kSecondaryOpacity),
                            TextAlignment::leading);
    }
  }

  void paintGauge(const LayoutBox& box, RGBAColor inherited) {
    const Properties& properties = box.view.properties();
    const double minimum = numberOr(properties, "minimum", 0);
    const double maximum = numberOr(properties, "maximum", 1);
    // Minimum 20, maximum 60 and value 30 give 0.25. A missing value counts as the minimum, and
    // equal or reversed bounds give 0.
    const double fraction =
        maximum > minimum ? clampedFraction((numberOr(properties, "value", minimum) - minimum) / (maximum - minimum)) : 0;
    if (!box.environment.circularCapacityGaugeStyle) {
      paintBar(box.track.value_or(box.frame), fraction, box, inherited);
      return paintChildren(box, inherited);
    }
    // A ring: the track all round, the fill clockwise from the top.
    const double side = std::min(box.frame.size.width, box.frame.size.height);
    const double lineWidth = side * kGaugeRingShare;
    // A stroke lies half on each side of its arc. For a side of 72 the line is 6.12 thick and the
    // radius 31.94, so the outer edge reaches 35, one point short of 36.
    const double radius = (side - lineWidth) / 2 - kGaugeRingInsetPoints;
    const Point centre{box.frame.minX() + box.frame.size.width / 2, box.frame.minY() + box.frame.size.height / 2};
    const RGBAColor ink = foreground(box, inherited);
    // Angle 0 points right, so a quarter turn back is the top; a fraction of 0.25 ends the fill at
    // angle 0.
    const double top = -std::numbers::pi / 2;
    // A very small frame leaves no room for a ring, but the children are still painted.
    if (radius > 0) {
      canvas_.strokeArc(centre, radius, 0, 2 * std::numbers::pi, ink.multipliedAlpha(ColorPalette::kTrackOpacity),
                        lineWidth);
      if (fraction > 0) canvas_.strokeArc(centre, radius, top, top + 2 * std::numbers::pi * fraction, ink, lineWidth);
    }
    paintChildren(box, inherited);
  }

  Canvas& canvas_;
  SymbolTable& symbols_;
  Date moment_;
  bool accessory_;
};

}  // namespace

// Whole seconds, rounded down, with hours only from 3600 on: 65 gives 1:05 and 3725 gives 1:02:05.
// Negative, infinite and NaN input gives 0:00, which a countdown over a reversed interval relies
// on.
std::string formatProgressTime(double seconds) {
  const long long whole = seconds >= 0 && std::isfinite(seconds) ? static_cast<long long>(std::floor(seconds)) : 0;
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

void Renderer::paint(const LayoutTree& tree, const FamilyGeometry& geometry, Date renderMoment, Canvas& canvas) const {
  // Paired with the restore at the end, so the corner clip does not outlast this call.
  canvas.save();
  // A home-screen widget is cut to its continuous corners, background and all.
  if (!geometry.isAccessory && geometry.cornerRadiusPoints > 0) {
    canvas.clip(CanvasShape::roundedRectangle(Rect{{0, 0}, tree.widgetSize}, geometry.cornerRadiusPoints,
                                              RoundedCornerStyle::continuous));
  }
  Painter painter(canvas, symbols_, renderMoment, geometry.isAccessory);
  // The default foreground applies until a box on the way down sets a colour of its own.
  painter.paintBox(tree.root, ColorPalette::kDefaultForeground);
  canvas.restore();
}

}  // namespace platform
