/*
 * Draws shapes, gradients, shaded pixels, text and symbol glyphs on a Cairo image surface. Shapes
 * go through appendPath, which leaves a fresh path for the fill, stroke or clip that follows. Text
 * goes through makeLayout, which gives each call a Pango layout of its own to shape and show. All
 * of them share one Cairo context, so its matrix and clip carry over from call to call until
 * restore, and a method that changes another setting for itself has to put it back.
 */
#include "widget-host/paint/Canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "widget-host/paint/ImageSurface.h"
#include "widget-host/text/FontTable.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

// A continuous ("squircle") corner, after the published reconstruction of the
// platform's curve: the edge starts to bend 1.52866 radii before the corner,
// eases into a near-circular middle, and leaves symmetrically. Points are in
// radii along the incoming edge (back from the corner) and the outgoing one.
constexpr double kContinuousReach = 1.52866483;
struct CornerPoint {
  double along;
  double across;
};
// A straight step uses only `end`; its control points stay zero.
struct CornerStep {
  bool isCurve;
  CornerPoint control1;
  CornerPoint control2;
  CornerPoint end;
};
// Each step starts where the one before ended, the first at (1.52866, 0). The second half mirrors
// the first with along and across swapped, as (0.631, 0.075) and (0.075, 0.631) show, so a changed
// number needs its partner changed too.
constexpr CornerStep kContinuousCorner[] = {
    {true, {1.08849323, 0.0}, {0.86840689, 0.0}, {0.66993427, 0.06549600}},
    {false, {}, {}, {0.63149399, 0.07491100}},
    {true, {0.37282392, 0.16905899}, {0.16906013, 0.37282401}, {0.07491100, 0.63149399}},
    {false, {}, {}, {0.06549600, 0.66993427}},
    {true, {0.0, 0.86840689}, {0.0, 1.08849323}, {0.0, kContinuousReach}},
};

// A layout is a GObject, and the pointer owns the one reference that creating it gave.
struct PangoLayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPointer = std::unique_ptr<PangoLayout, PangoLayoutDeleter>;

// A layout of the text engine for drawing on `cairo`.
LayoutPointer makeLayout(cairo_t* cairo) {
  LayoutPointer layout(pango_cairo_create_layout(cairo));
  configureTextContext(pango_layout_get_context(layout.get()));
  // The layout must be told that its context was changed after it was made, or it may keep results
  // from the old settings.
  pango_layout_context_changed(layout.get());
  return layout;
}

}  // namespace

Canvas::Canvas(Size sizePoints, double scale) : size_(sizePoints), scale_(scale) {
  // Written as a negation so that NaN, which fails every comparison, is refused as well.
  if (!(scale >= kMinimumScale && scale <= 3))
    throw std::invalid_argument("Canvas: the scale must be from 0.5 to 3");
  if (!(sizePoints.width > 0) || !(sizePoints.height > 0)) {
    throw std::invalid_argument("Canvas: the size must be positive");
  }
  // Rounded up so that a broken last pixel still has room: 155.5 points at scale 3 are 466.5
  // pixels and get 467.
  surface_ = createImageSurface(static_cast<int>(std::ceil(sizePoints.width * scale)),
                                static_cast<int>(std::ceil(sizePoints.height * scale)));
  cairo_ = cairo_create(surface_);
  // Cairo reports a failure through the status and not with null, and a context on a failed
  // surface fails too. Both are released here because the destructor does not run when a
  // constructor throws.
  if (cairo_status(cairo_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
    throw std::invalid_argument("Canvas: the surface cannot be made");
  }
  // Scale in the user matrix, not the device: the identity matrix is then the
  // pixel grid, which the blurs work in.
  cairo_scale(cairo_, scale, scale);
}

// Takes a reference of its own, so the caller keeps and releases its own. The scale is only
// recorded: a new context starts with the identity matrix, so user units are the surface's units
// until the matrix is changed.
Canvas::Canvas(cairo_surface_t* surface, Size sizePoints, double scale)
    : size_(sizePoints),
      scale_(scale),
      surface_(cairo_surface_reference(surface)),
      cairo_(cairo_create(surface)) {}

// Gives up this canvas's references only; a surface handed in lives on while its owner holds it.
Canvas::~Canvas() {
  cairo_destroy(cairo_);
  cairo_surface_destroy(surface_);
}

// Asked of the surface, so the rounding up of the constructor is included.
int Canvas::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Canvas::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

// Calls must pair up, since a restore without a save puts the context in an error state in which
// it draws nothing more. The pair covers matrix, clip, source and line settings, but not the path.
void Canvas::save() { cairo_save(cairo_); }
void Canvas::restore() { cairo_restore(cairo_); }
void Canvas::translate(double dx, double dy) { cairo_translate(cairo_, dx, dy); }

// Narrows the clip already in force and can never widen it; only a restore to an earlier save
// brings the larger area back.
void Canvas::clip(const CanvasShape& shape) {
  appendPath(shape);
  cairo_clip(cairo_);
}

void Canvas::setSource(const RGBAColor& color) {
  cairo_set_source_rgba(cairo_, color.red, color.green, color.blue, color.alpha);
}

// Discards any earlier path first, then leaves the shape's outline as the current path for the
// caller to use up.
void Canvas::appendPath(const CanvasShape& shape) {
  const Rect& f = shape.frame;
  const double shortSide = std::min(f.size.width, f.size.height);
  cairo_new_path(cairo_);
  if (shape.kind == CanvasShape::Kind::rectangle) {
    cairo_rectangle(cairo_, f.minX(), f.minY(), f.size.width, f.size.height);
    return;
  }
  if (shape.kind == CanvasShape::Kind::circle) {
    // The circle has the short side as its diameter and sits in the middle: a frame of 40 by 20
    // gives radius 10.
    cairo_arc(cairo_, f.minX() + f.size.width / 2, f.minY() + f.size.height / 2, shortSide / 2, 0,
              2 * std::numbers::pi);
    cairo_close_path(cairo_);
    return;
  }
  // Held to half the short side so that neighbouring corners cannot overlap: a corner radius of 30
  // in a frame of 40 by 20 becomes 10, the same as a capsule's.
  const double radius =
      std::clamp(shape.kind == CanvasShape::Kind::capsule ? shortSide / 2 : shape.cornerRadius, 0.0,
                 shortSide / 2);
  // Corners clockwise from the top trailing one: the corner point, the unit
  // vector back along the edge that reaches it and the one along the edge that leaves.
  struct Corner {
    double cx, cy, ux, uy, vx, vy;
  };
  const Corner corners[] = {
      {f.maxX(), f.minY(), -1, 0, 0, 1},
      {f.maxX(), f.maxY(), 0, -1, -1, 0},
      {f.minX(), f.maxY(), 1, 0, 0, -1},
      {f.minX(), f.minY(), 0, 1, 1, 0},
  };
  // A continuous corner needs 1.53 radii of straight edge on each side; where
  // the side is too short for that (a capsule), it is drawn circular.
  const bool continuous = shape.cornerStyle == RoundedCornerStyle::continuous &&
                          radius * kContinuousReach <= shortSide / 2;
  // With radius 10 the curve needs 15.29 on each half of the side, so a short side of 32 comes
  // here and one of 30 gets plain arcs.
  if (continuous) {
    for (const Corner& c : corners) {
      // Turns a point given in radii into user space: for the top trailing corner and radius 10,
      // (1, 0) lies 10 to the left of the corner and (0, 1) lies 10 below it.
      auto at = [&](CornerPoint p) {
        return std::pair{c.cx + (p.along * c.ux + p.across * c.vx) * radius,
                         c.cy + (p.along * c.uy + p.across * c.vy) * radius};
      };
      // On the empty path this first line only sets the starting point; for the later corners it
      // draws the straight side between them.
      auto [sx, sy] = at({kContinuousReach, 0});
      cairo_line_to(cairo_, sx, sy);
      for (const CornerStep& step : kContinuousCorner) {
        auto [ex, ey] = at(step.end);
        if (step.isCurve) {
          auto [ax, ay] = at(step.control1);
          auto [bx, by] = at(step.control2);
          cairo_curve_to(cairo_, ax, ay, bx, by, ex, ey);
        } else {
          cairo_line_to(cairo_, ex, ey);
        }
      }
    }
  } else {
    const double pi = std::numbers::pi;
    // Each arc is joined to the end of the one before by a line, which makes the straight sides.
    // Angles grow clockwise because y points down, so -pi / 2 is the top.
    cairo_arc(cairo_, f.maxX() - radius, f.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(cairo_, f.maxX() - radius, f.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cairo_, f.minX() + radius, f.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cairo_, f.minX() + radius, f.minY() + radius, radius, pi, 3 * pi / 2);
  }
  // Draws the remaining top side and joins the ends, so a stroke shows no gap there.
  cairo_close_path(cairo_);
}

void Canvas::fill(const CanvasShape& shape, const RGBAColor& color) {
  appendPath(shape);
  setSource(color);
  cairo_fill(cairo_);
}

// The line is centred on the outline, so half its width lies outside the frame.
void Canvas::stroke(const CanvasShape& shape, const RGBAColor& color, double lineWidth) {
  appendPath(shape);
  setSource(color);
  cairo_set_line_width(cairo_, lineWidth);
  cairo_stroke(cairo_);
}

void Canvas::fillLinearGradient(const CanvasShape& shape, UnitPoint start, UnitPoint end,
                                const std::vector<RGBAColor>& colors,
                                const std::vector<double>& locations) {
  if (colors.empty()) return;
  // One colour has no direction, and the even spacing below would divide by zero for it.
  if (colors.size() == 1) return fill(shape, colors.front());
  const Rect& f = shape.frame;
  // The unit points are taken within the frame: (0, 0) to (1, 1) in a frame at (10, 10) of 100 by
  // 50 runs from (10, 10) to (110, 60).
  cairo_pattern_t* gradient = cairo_pattern_create_linear(
      f.minX() + start.x * f.size.width, f.minY() + start.y * f.size.height,
      f.minX() + end.x * f.size.width, f.minY() + end.y * f.size.height);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const RGBAColor& c = colors[i];
    // The given locations count only when there is one for each colour; otherwise the colours are
    // spread evenly, three of them at 0, 0.5 and 1.
    const double location = locations.size() == colors.size()
                                ? locations[i]
                                : static_cast<double>(i) / static_cast<double>(colors.size() - 1);
    cairo_pattern_add_color_stop_rgba(gradient, location, c.red, c.green, c.blue, c.alpha);
  }
  appendPath(shape);
  cairo_set_source(cairo_, gradient);
  cairo_fill(cairo_);
  // The context holds its own reference to its source, so this one can go.
  cairo_pattern_destroy(gradient);
}

// Calls `shader` once with the frame's size in pixels, then the row function it returns once for
// each visible pixel row, and paints the result through the frame's outline.
void Canvas::fillShaded(Rect frame,
                        const std::function<RowShader(double width, double height)>& shader) {
  cairo_matrix_t toDevice;
  cairo_get_matrix(cairo_, &toDevice);
  // Under a rotation or skew the pixel rows would not run along the frame's rows, so nothing is
  // drawn then.
  if (toDevice.xy != 0 || toDevice.yx != 0 || frame.size.width <= 0 || frame.size.height <= 0)
    return;
  double left = frame.minX(), top = frame.minY(), right = frame.maxX(), bottom = frame.maxY();
  cairo_user_to_device(cairo_, &left, &top);
  cairo_user_to_device(cairo_, &right, &bottom);
  // Rounded outwards and cut to the canvas, so only pixels that can show are computed: 10.4 to
  // 20.2 covers columns 10 to 20, with x1 at 21. A mirrored matrix swaps left and right, hence the
  // inner min and max.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min(left, right))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min(top, bottom))));
  const int x1 = std::min(pixelWidth(), static_cast<int>(std::ceil(std::max(left, right))));
  const int y1 = std::min(pixelHeight(), static_cast<int>(std::ceil(std::max(top, bottom))));
  if (x1 <= x0 || y1 <= y0) return;
  // The size from the scale alone: from the corners it would move with the canvas by a rounding.
  const RowShader shade =
      shader(std::fabs(toDevice.xx * frame.size.width), std::fabs(toDevice.yy * frame.size.height));
  cairo_surface_t* shaded = createImageSurface(x1 - x0, y1 - y0);
  std::uint8_t* data = cairo_image_surface_get_data(shaded);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(shaded));
  for (int y = y0; y < y1; ++y) {
    // Positions are pixel centres measured from the frame's corner: with x0 at 10 and left at 10.4
    // the first is 0.1. The stride counts bytes, so the row is found before the cast to whole
    // pixels.
    shade(x0 + 0.5 - left, y + 0.5 - top, x1 - x0,
          reinterpret_cast<std::uint32_t*>(data + stride * static_cast<std::size_t>(y - y0)));
  }
  // Cairo has to hear of pixels written directly before it uses the surface again.
  cairo_surface_mark_dirty(shaded);
  // The frame's path in device space, then the pixels placed there by whole pixels.
  cairo_new_path(cairo_);
  // Cairo keeps path points in device space, so the identity matrix set next moves only the
  // source. The frame's broken edge pixels are still covered in part.
  cairo_rectangle(cairo_, frame.minX(), frame.minY(), frame.size.width, frame.size.height);
  cairo_save(cairo_);
  cairo_identity_matrix(cairo_);
  cairo_set_source_surface(cairo_, shaded, x0, y0);
  cairo_fill(cairo_);
  cairo_restore(cairo_);
  cairo_surface_destroy(shaded);
}

void Canvas::strokeArc(Point centre, double radius, double startAngle, double endAngle,
                       const RGBAColor& color, double lineWidth) {
  // Without this, a leftover current point would be joined to the start of the arc by a line.
  cairo_new_path(cairo_);
  cairo_arc(cairo_, centre.x, centre.y, radius, startAngle, endAngle);
  setSource(color);
  cairo_set_line_width(cairo_, lineWidth);
  cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cairo_);
  // Back to Cairo's default, since stroke sets no cap and would otherwise inherit the round one.
  cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_BUTT);
}

// `origin` is the top of the text's logical box, and the size returned is that box's in user
// units, not the ink's.
Size Canvas::drawText(const TextParagraph& paragraph, Point origin, const RGBAColor& color) {
  LayoutPointer layout = makeLayout(cairo_);
  shapeParagraph(layout.get(), paragraph);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  setSource(color);
  cairo_move_to(cairo_, origin.x - paragraphOriginX(layout.get()), origin.y);
  pango_cairo_show_layout(cairo_, layout.get());
  // The move above leaves a current point, which is cleared so that it cannot join a later path.
  cairo_new_path(cairo_);
  // Pango counts in 1024ths of a unit: 20480 is a width of 20.
  return Size{static_cast<double>(logical.width) / PANGO_SCALE,
              static_cast<double>(logical.height) / PANGO_SCALE};
}

void Canvas::drawTextInBox(std::string_view text, Rect box, const Font& font,
                           const RGBAColor& color, TextAlignment alignment, int maxLines) {
  LayoutPointer layout = makeLayout(cairo_);
  // A limit of zero or less is taken as one line.
  shapeParagraph(layout.get(), TextParagraph{.text = std::string(text),
                                             .font = font,
                                             .wrapWidth = box.size.width,
                                             .maxLines = std::max(1, maxLines)});
  pango_layout_set_alignment(layout.get(), alignment == TextAlignment::leading ? PANGO_ALIGN_LEFT
                                           : alignment == TextAlignment::center
                                               ? PANGO_ALIGN_CENTER
                                               : PANGO_ALIGN_RIGHT);
  tightenEllipses(layout.get());
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  const double height = static_cast<double>(logical.height) / PANGO_SCALE;
  // A single line is centred in the height, so one of 18 in a box of 40 starts 11 down; wrapped
  // text starts at the top of the box.
  const bool wrapped = pango_layout_get_line_count(layout.get()) > 1;
  setSource(color);
  cairo_move_to(cairo_, box.minX(), box.minY() + (wrapped ? 0 : (box.size.height - height) / 2));
  pango_cairo_show_layout(cairo_, layout.get());
  cairo_new_path(cairo_);
}

void Canvas::drawSymbolGlyphs(std::string_view glyphs, Rect ink, const RGBAColor& color,
                              bool mirrored) {
  // Shaped large, then scaled: the glyph's outline keeps its shape at any size.
  constexpr double kReferenceSize = 100;
  LayoutPointer layout = makeLayout(cairo_);
  const PangoRectangle extents = symbolInkExtents(layout.get(), glyphs, kReferenceSize);
  const double width = static_cast<double>(extents.width) / PANGO_SCALE;
  const double height = static_cast<double>(extents.height) / PANGO_SCALE;
  // Text without ink, such as a space, ends here before the divisions below.
  if (!(width > 0) || !(height > 0)) return;
  // The smaller ratio keeps the proportions: ink of 50 by 80 in a box of 20 by 20 is scaled by
  // 0.25 to 12.5 by 20, with 3.75 left free on each side.
  const double factor = std::min(ink.size.width / width, ink.size.height / height);
  if (!(factor > 0)) return;
  cairo_save(cairo_);
  cairo_translate(cairo_, ink.minX() + (ink.size.width - width * factor) / 2,
                  ink.minY() + (ink.size.height - height * factor) / 2);
  if (mirrored) {
    // Moved to the far edge before the flip, so the mirrored glyph fills the same span.
    cairo_translate(cairo_, width * factor, 0);
    cairo_scale(cairo_, -1, 1);
  }
  cairo_scale(cairo_, factor, factor);
  setSource(color);
  // Cancels the ink's offset within the layout, so the ink and not the logical box starts at the
  // corner. The values are in the reference size, as the scaling is already in force.
  cairo_move_to(cairo_, -static_cast<double>(extents.x) / PANGO_SCALE,
                -static_cast<double>(extents.y) / PANGO_SCALE);
  pango_cairo_show_layout(cairo_, layout.get());
  cairo_new_path(cairo_);
  cairo_restore(cairo_);
}

Rect Canvas::snappedToPixels(Rect rect) const {
  double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
  cairo_user_to_device(cairo_, &x0, &y0);
  cairo_user_to_device(cairo_, &x1, &y1);
  // The edges are rounded and not the size, so rectangles that share an edge still meet after
  // snapping.
  const double left = std::round(x0);
  const double top = std::round(y0);
  // At least one pixel remains: 10.1 to 10.3 would round to nothing and becomes 10 to 11.
  double right = std::max(left + 1, std::round(x1));
  double bottom = std::max(top + 1, std::round(y1));
  double ux0 = left, uy0 = top;
  cairo_device_to_user(cairo_, &ux0, &uy0);
  cairo_device_to_user(cairo_, &right, &bottom);
  return Rect{{ux0, uy0}, {right - ux0, bottom - uy0}};
}

}  // namespace platform
