#include "widget-host/paint/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/foundation/Overloaded.h"
#include "widget-host/paint/ColorPalette.h"
#include "widget-host/text/FontTable.h"

namespace platform {
namespace {

// The capacity gauge's ring is this share of its side thick (6 pt at 72 pt),
// and its outer edge stays this far inside the frame, antialiasing included.
constexpr double kGaugeRingShare = 0.085;
constexpr double kGaugeRingInsetPoints = 1;

double clampedFraction(double fraction) {
  if (!(fraction >= 0)) return 0;  // negative or not a number
  return std::min(fraction, 1.0);
}

// The content mode of a bitmap image, from its aspectRatio modifier; none: stretched.
class Painter {
 public:
  Painter(Canvas& canvas, const PreparedBitmaps& bitmaps, SymbolTable& symbols, Date moment,
          bool showsWallpaper, bool vibrant)
      : canvas_(canvas),
        bitmaps_(bitmaps),
        symbols_(symbols),
        moment_(moment),
        showsWallpaper_(showsWallpaper),
        vibrant_(vibrant) {}

  // `inherited`: the nearest colour foreground around the box, which the
  // hierarchical levels take.
  void paintBox(const LayoutBox& box, RGBAColor inherited) {
    if (box.environment.foreground.kind() == ShapeStyle::Kind::color) {
      inherited = color(box.environment.foreground.color());
    }
    switch (box.layer) {
      case LayoutBox::Layer::content:
        return paintContent(box, inherited);
      case LayoutBox::Layer::padding:
      case LayoutBox::Layer::frame:
      case LayoutBox::Layer::ignoresSafeArea:
      case LayoutBox::Layer::overlay:
        return paintChildren(box, inherited);
      case LayoutBox::Layer::background:
        if (box.shape && box.style)
          fillStyle(CanvasShape::fromShape(*box.shape, box.frame), *box.style, inherited);
        return paintChildren(box, inherited);
      case LayoutBox::Layer::clip: {
        const CanvasStateGuard clipped(canvas_);
        if (box.shape) canvas_.clip(CanvasShape::fromShape(*box.shape, box.frame));
        return paintChildren(box, inherited);
      }
      case LayoutBox::Layer::shadow: {
        canvas_.beginLayer(box.children.size() == 1 ? boundsOf(box.children.front())
                                                    : std::nullopt);
        paintChildren(box, inherited);
        const modifier::Shadow shadow = box.shadow.value_or(modifier::Shadow{});
        canvas_.endLayerWithShadow(
            CanvasShadow{color(shadow.color), shadow.radius, shadow.x, shadow.y});
        return;
      }
      case LayoutBox::Layer::containerBackground:
        // A lock screen shows the wallpaper instead of a container background.
        for (std::size_t i = showsWallpaper_ ? 1 : 0; i < box.children.size(); ++i) {
          paintBox(box.children[i], inherited);
        }
        return;
    }
  }

 private:
  // Where everything a box paints lies, when its layers say so: a clip keeps
  // it inside its frame.
  static std::optional<Rect> boundsOf(const LayoutBox& box) {
    switch (box.layer) {
      case LayoutBox::Layer::clip:
        return box.frame;
      case LayoutBox::Layer::padding:
      case LayoutBox::Layer::frame:
      case LayoutBox::Layer::ignoresSafeArea:
        if (box.children.size() == 1) return boundsOf(box.children.front());
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  void paintChildren(const LayoutBox& box, RGBAColor inherited) {
    for (const LayoutBox& child : box.children) paintBox(child, inherited);
  }

  // A colour as drawn. In the vibrant mode the accent is the tone itself, at full strength, as a
  // lock screen fills its bars; every other colour counts by its luminance.
  RGBAColor color(const Color& value) const {
    if (vibrant_ && value.name() == Color::Name::accent)
      return ColorPalette::kDefaultForeground.multipliedAlpha(value.opacityValue());
    return ColorPalette::resolve(value);
  }

  RGBAColor styleColor(const ShapeStyle& style, RGBAColor inherited) const {
    switch (style.kind()) {
      case ShapeStyle::Kind::color:
        return color(style.color());
      case ShapeStyle::Kind::hierarchical:
        return style.level() == HierarchicalShapeStyle::secondary
                   ? inherited.multipliedAlpha(ColorPalette::kSecondaryOpacity)
                   : inherited;
      case ShapeStyle::Kind::material:
        break;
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
    if (style.kind() == ShapeStyle::Kind::material) return canvas_.fillUltraThinMaterial(shape);
    canvas_.fill(shape, styleColor(style, inherited));
  }

  void paintContent(const LayoutBox& box, RGBAColor inherited) {
    const auto shape = [&](const CanvasShape& canvasShape) {
      fillStyle(canvasShape, box.fill.value_or(box.environment.foreground), inherited);
    };
    // Stacks, buttons (plain or not: only the label is drawn), labels, ForEach: their children.
    const auto children = [&](const auto&) { paintChildren(box, inherited); };
    std::visit(
        Overloaded{
            [&](const primitive::Text&) { paintText(box, inherited); },
            [&](const primitive::SymbolImage& image) { paintSymbol(box, image, inherited); },
            [&](const primitive::BitmapImage& image) {
              if (const CanvasImage* prepared = bitmaps_.find(image)) {
                canvas_.drawImage(*prepared, box.frame, box.contentMode);
              }
            },
            [&](const primitive::LinearProgress& progress) {
              const double fraction =
                  progress.total > 0 ? clampedFraction(progress.value / progress.total) : 0;
              paintBar(box.track.value_or(box.frame), fraction, box, inherited);
            },
            [&](const primitive::TimerProgress& progress) { paintTimer(box, progress, inherited); },
            [&](const primitive::Gauge& gauge) { paintGauge(box, gauge, inherited); },
            [&](const primitive::Divider&) {
              canvas_.fill(
                  CanvasShape::rectangle(hairlineSnapped(box.frame)),
                  foreground(box, inherited).multipliedAlpha(ColorPalette::kDividerOpacity));
            },
            [&](const primitive::ColorFill& fill) {
              canvas_.fill(CanvasShape::rectangle(hairlineSnapped(box.frame)), color(fill.color));
            },
            [&](const primitive::LinearGradient& gradient) { paintGradient(box, gradient); },
            [&](const primitive::RoundedRectangle& rectangle) {
              shape(CanvasShape::roundedRectangle(box.frame, std::max(0.0, rectangle.cornerRadius),
                                                  rectangle.style));
            },
            [&](const primitive::Capsule& capsule) {
              shape(CanvasShape::capsule(box.frame, capsule.style));
            },
            [&](const primitive::Circle&) { shape(CanvasShape::circle(box.frame)); },
            [&](const primitive::ZStack& value) { children(value); },
            [&](const primitive::HStack& value) { children(value); },
            [&](const primitive::VStack& value) { children(value); },
            [&](const primitive::ForEach& value) { children(value); },
            [&](const primitive::Spacer& value) { children(value); },
            [&](const primitive::Label& value) { children(value); },
            [&](const primitive::Button& value) { children(value); },
        },
        box.content);
  }

  // A hairline (a point thick or less, as a divider and what is laid over
  // it) covers whole device pixels instead of smearing over partial ones.
  Rect hairlineSnapped(const Rect& rect) const {
    constexpr double kHairlinePoints = 1;
    return std::min(rect.size.width, rect.size.height) <= kHairlinePoints
               ? canvas_.snappedToPixels(rect)
               : rect;
  }

  void paintText(const LayoutBox& box, RGBAColor inherited) {
    if (box.paragraph)
      canvas_.drawText(*box.paragraph, box.frame.origin, foreground(box, inherited));
  }

  void paintSymbol(const LayoutBox& box, const primitive::SymbolImage& image, RGBAColor inherited) {
    const SymbolGlyph glyph = symbols_.glyphFor(image.systemName);
    canvas_.drawSymbolGlyphs(glyph.utf8(), box.symbolInk.value_or(box.frame),
                             foreground(box, inherited),
                             glyph.mirrorsRightToLeft &&
                                 box.environment.layoutDirection == LayoutDirection::rightToLeft);
  }

  void paintGradient(const LayoutBox& box, const primitive::LinearGradient& gradient) {
    std::vector<RGBAColor> colors;
    for (const Color& entry : gradient.colors) colors.push_back(color(entry));
    // Leading and trailing unit points are on the other side right to left.
    auto placed = [&box](UnitPoint point) {
      return box.environment.layoutDirection == LayoutDirection::rightToLeft
                 ? UnitPoint{1 - point.x, point.y}
                 : point;
    };
    canvas_.fillLinearGradient(CanvasShape::rectangle(box.frame), placed(gradient.startPoint),
                               placed(gradient.endPoint), colors);
  }

  // A capsule track in the foreground and a capsule fill in the tint from its leading end.
  void paintBar(const Rect& track, double fraction, const LayoutBox& box, RGBAColor inherited) {
    const CanvasShape trackShape = CanvasShape::capsule(track, RoundedCornerStyle::continuous);
    canvas_.fill(trackShape,
                 foreground(box, inherited).multipliedAlpha(ColorPalette::kTrackOpacity));
    if (fraction <= 0) return;
    // Both ends round; inside the track, so a fill shorter than it is high stays in it.
    const CanvasStateGuard clipped(canvas_);
    canvas_.clip(trackShape);
    const double length = track.size.width * fraction;
    const double start = box.environment.layoutDirection == LayoutDirection::rightToLeft
                             ? track.maxX() - length
                             : track.minX();
    canvas_.fill(CanvasShape::capsule(Rect{{start, track.minY()}, {length, track.size.height}},
                                      RoundedCornerStyle::continuous),
                 tint(box, inherited));
  }

  void paintTimer(const LayoutBox& box, const primitive::TimerProgress& progress,
                  RGBAColor inherited) {
    const LiveBarState state = liveBarState(progress, moment_);
    paintBar(box.track.value_or(box.frame), state.fill, box, inherited);
    if (box.valueLabel) {
      // At the bar's leading end, where its fill starts.
      canvas_.drawTextInBox(state.label, *box.valueLabel, Font::caption2(),
                            inherited.multipliedAlpha(ColorPalette::kSecondaryOpacity),
                            box.environment.layoutDirection == LayoutDirection::rightToLeft
                                ? TextAlignment::trailing
                                : TextAlignment::leading);
    }
  }

  void paintGauge(const LayoutBox& box, const primitive::Gauge& gauge, RGBAColor inherited) {
    const double minimum = gauge.minimum;
    const double maximum = gauge.maximum;
    const double fraction =
        maximum > minimum ? clampedFraction((gauge.value - minimum) / (maximum - minimum)) : 0;
    if (!box.environment.circularCapacityGaugeStyle) {
      paintBar(box.track.value_or(box.frame), fraction, box, inherited);
      return paintChildren(box, inherited);
    }
    // A ring: the track all round, the fill clockwise from the top.
    const double side = std::min(box.frame.size.width, box.frame.size.height);
    const double lineWidth = side * kGaugeRingShare;
    const double radius = (side - lineWidth) / 2 - kGaugeRingInsetPoints;
    const Point centre{box.frame.minX() + box.frame.size.width / 2,
                       box.frame.minY() + box.frame.size.height / 2};
    const RGBAColor ink = foreground(box, inherited);
    const double top = -std::numbers::pi / 2;
    if (radius > 0) {
      canvas_.strokeArc(centre, radius, 0, 2 * std::numbers::pi,
                        ink.multipliedAlpha(ColorPalette::kTrackOpacity), lineWidth);
      if (fraction > 0)
        canvas_.strokeArc(centre, radius, top, top + 2 * std::numbers::pi * fraction, ink,
                          lineWidth);
    }
    paintChildren(box, inherited);
  }

  Canvas& canvas_;
  const PreparedBitmaps& bitmaps_;
  SymbolTable& symbols_;
  Date moment_;
  bool showsWallpaper_;
  bool vibrant_;
};

}  // namespace

std::string formatProgressTime(double seconds) {
  const long long whole =
      seconds >= 0 && std::isfinite(seconds) ? static_cast<long long>(std::floor(seconds)) : 0;
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

LiveBarState liveBarState(const primitive::TimerProgress& progress, Date moment) {
  const double start = progress.interval.start.timeIntervalSinceReferenceDate();
  const double length = progress.interval.duration();
  const double now = moment.timeIntervalSinceReferenceDate();
  // A zero-length interval is complete from its start on.
  const double elapsedFraction =
      length > 0 ? clampedFraction((now - start) / length) : (now >= start ? 1 : 0);
  const double elapsed = std::isfinite(length) && length > 0 ? elapsedFraction * length : 0;
  return LiveBarState{progress.countsDown ? 1 - elapsedFraction : elapsedFraction,
                      formatProgressTime(progress.countsDown ? length - elapsed : elapsed)};
}

void Renderer::paint(const LayoutTree& tree, const FamilyGeometry& geometry, Date renderMoment,
                     Canvas& canvas, std::optional<ModeColors> colors) const {
  paint(tree, PreparedBitmaps(tree), geometry, renderMoment, canvas, colors);
}

void Renderer::paint(const LayoutTree& tree, const PreparedBitmaps& bitmaps,
                     const FamilyGeometry& geometry, Date renderMoment, Canvas& canvas,
                     std::optional<ModeColors> colors) const {
  const ModeColors mode = colors.value_or(defaultRenderingMode(geometry) == RenderingMode::vibrant
                                              ? ModeColors::vibrant(RGBAColor{1, 1, 1, 1})
                                              : ModeColors::fullColor());
  const CanvasStateGuard state(canvas);
  // Recoloured as a whole: what the view draws in full colour, then each pixel in the mode.
  if (mode.mode != RenderingMode::fullColor) canvas.beginLayer(Rect{{0, 0}, tree.widgetSize});
  // A home-screen widget is cut to its continuous corners, background and all.
  if (!geometry.isAccessory && geometry.cornerRadiusPoints > 0) {
    canvas.clip(CanvasShape::roundedRectangle(Rect{{0, 0}, tree.widgetSize},
                                              geometry.cornerRadiusPoints,
                                              RoundedCornerStyle::continuous));
  }
  // The vibrant mode draws over the wallpaper, as the lock screen does, and so without a
  // container background.
  const bool vibrant = mode.mode == RenderingMode::vibrant;
  Painter painter(canvas, bitmaps, symbols_, renderMoment, geometry.isAccessory || vibrant,
                  vibrant);
  painter.paintBox(tree.root, ColorPalette::kDefaultForeground);
  if (mode.mode != RenderingMode::fullColor) {
    canvas.endLayerRecoloured(
        [&mode](std::uint32_t* row, int width) { recolourRow(mode, row, width); });
  }
}

}  // namespace platform
