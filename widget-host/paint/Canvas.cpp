#include "widget-host/paint/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/imaging/PngFrameWriter.h"
#include "platform/imaging/UIImage.h"
#include "widget-host/paint/BoxBlur.h"
#include "widget-host/paint/ImageSurface.h"
#include "widget-host/paint/RememberedBlur.h"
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
struct CornerStep {
  bool isCurve;
  CornerPoint control1;
  CornerPoint control2;
  CornerPoint end;
};
constexpr CornerStep kContinuousCorner[] = {
    {true, {1.08849323, 0.0}, {0.86840689, 0.0}, {0.66993427, 0.06549600}},
    {false, {}, {}, {0.63149399, 0.07491100}},
    {true, {0.37282392, 0.16905899}, {0.16906013, 0.37282401}, {0.07491100, 0.63149399}},
    {false, {}, {}, {0.06549600, 0.66993427}},
    {true, {0.0, 0.86840689}, {0.0, 1.08849323}, {0.0, kContinuousReach}},
};

// The blur of a shadow of radius r is a Gaussian of sigma r / 2, as for a
// CSS or Core Graphics blur radius.
double shadowSigma(double radius) { return radius / 2; }
// The ultra-thin material: a strong backdrop blur under a faint white veil.
constexpr double kMaterialBlurSigmaPoints = 6;
constexpr RGBAColor kMaterialTint{1, 1, 1, 0.14};

struct PangoLayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPointer = std::unique_ptr<PangoLayout, PangoLayoutDeleter>;
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePointer = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A layout of the text engine for drawing on `cairo`.
LayoutPointer makeLayout(cairo_t* cairo) {
  LayoutPointer layout(pango_cairo_create_layout(cairo));
  configureTextContext(pango_layout_get_context(layout.get()));
  pango_layout_context_changed(layout.get());
  return layout;
}

// The device-space pixel box of the current path, grown by `margin` pixels.
struct PixelBox {
  int x0, y0, x1, y1;
};
PixelBox devicePathBox(cairo_t* cairo, int margin) {
  double x0, y0, x1, y1;
  cairo_path_extents(cairo, &x0, &y0, &x1, &y1);
  double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (auto& corner : corners) {
    cairo_user_to_device(cairo, &corner[0], &corner[1]);
    minX = std::min(minX, corner[0]);
    minY = std::min(minY, corner[1]);
    maxX = std::max(maxX, corner[0]);
    maxY = std::max(maxY, corner[1]);
  }
  return {static_cast<int>(std::floor(minX)) - margin, static_cast<int>(std::floor(minY)) - margin,
          static_cast<int>(std::ceil(maxX)) + margin, static_cast<int>(std::ceil(maxY)) + margin};
}

// The smallest pixel box holding every pixel of an ARGB32 image with some alpha; empty when none.
PixelBox inkBox(const std::uint8_t* pixels, int width, int height, int stride) {
  PixelBox box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    int first = 0;
    while (first < width && (row[first] >> 24) == 0) ++first;
    if (first == width) continue;
    int last = width - 1;
    while ((row[last] >> 24) == 0) --last;
    box = {std::min(box.x0, first), std::min(box.y0, y), std::max(box.x1, last + 1), y + 1};
  }
  return box;
}

// The surface's pixels for the PNG writer: its ARGB32 rows as they are kept,
// turned into straight RGBA row by row (from several threads, each into its
// own buffer).
imaging::PngFrame pngFrame(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const std::uint8_t* data = cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const auto fillRow = [width, data, stride](int y, std::uint8_t* out) {
    const auto* pixels =
        reinterpret_cast<const std::uint32_t*>(data + stride * static_cast<std::size_t>(y));
    for (int x = 0; x < width; ++x, out += 4) {
      const std::uint32_t value = pixels[x];
      const std::uint32_t a = value >> 24;
      const std::uint32_t r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
      if (a == 255 || a == 0) {
        out[0] = static_cast<std::uint8_t>(a == 0 ? 0 : r);
        out[1] = static_cast<std::uint8_t>(a == 0 ? 0 : g);
        out[2] = static_cast<std::uint8_t>(a == 0 ? 0 : b);
      } else {
        // Straight colour from premultiplied, rounded as Cairo's own writer does.
        out[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (r * 255 + a / 2) / a));
        out[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (g * 255 + a / 2) / a));
        out[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (b * 255 + a / 2) / a));
      }
      out[3] = static_cast<std::uint8_t>(a);
    }
  };
  return imaging::PngFrame{width,  cairo_image_surface_get_height(surface), data,
                           stride, static_cast<std::size_t>(width) * 4,     fillRow};
}

}  // namespace

CanvasShape CanvasShape::fromShape(const Shape& shape, Rect frame) {
  switch (shape.kind()) {
    case Shape::Kind::roundedRectangle:
      return roundedRectangle(frame, shape.cornerRadius(), shape.style());
    case Shape::Kind::capsule:
      return capsule(frame, shape.style());
    case Shape::Kind::circle:
      return circle(frame);
  }
  return rectangle(frame);
}

std::ostream& operator<<(std::ostream& out, const CanvasShape& shape) {
  static constexpr const char* kNames[] = {"rectangle", "roundedRectangle", "capsule", "circle"};
  return out << kNames[static_cast<int>(shape.kind)] << " " << shape.frame << " r"
             << shape.cornerRadius << " " << toString(shape.cornerStyle);
}

Canvas::Canvas(Size sizePoints, double scale) : size_(sizePoints), scale_(scale) {
  if (!(scale >= kMinimumScale && scale <= 3))
    throw std::invalid_argument("Canvas: the scale must be from 0.5 to 3");
  if (!(sizePoints.width > 0) || !(sizePoints.height > 0)) {
    throw std::invalid_argument("Canvas: the size must be positive");
  }
  surface_ = createImageSurface(static_cast<int>(std::ceil(sizePoints.width * scale)),
                                static_cast<int>(std::ceil(sizePoints.height * scale)));
  cairo_ = cairo_create(surface_);
  if (cairo_status(cairo_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
    throw std::invalid_argument("Canvas: the surface cannot be made");
  }
  // Scale in the user matrix, not the device: the identity matrix is then the
  // pixel grid, which the blurs work in.
  cairo_scale(cairo_, scale, scale);
}

Canvas::Canvas(cairo_surface_t* surface, Size sizePoints, double scale)
    : size_(sizePoints),
      scale_(scale),
      surface_(cairo_surface_reference(surface)),
      cairo_(cairo_create(surface)) {}

Canvas::~Canvas() {
  cairo_destroy(cairo_);
  cairo_surface_destroy(surface_);
}

int Canvas::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Canvas::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

void Canvas::save() { cairo_save(cairo_); }
void Canvas::restore() { cairo_restore(cairo_); }
void Canvas::translate(double dx, double dy) { cairo_translate(cairo_, dx, dy); }

void Canvas::clip(const CanvasShape& shape) {
  appendPath(shape);
  cairo_clip(cairo_);
}

void Canvas::setSource(const RGBAColor& color) {
  cairo_set_source_rgba(cairo_, color.red, color.green, color.blue, color.alpha);
}

void Canvas::appendPath(const CanvasShape& shape) {
  const Rect& f = shape.frame;
  const double shortSide = std::min(f.size.width, f.size.height);
  cairo_new_path(cairo_);
  if (shape.kind == CanvasShape::Kind::rectangle) {
    cairo_rectangle(cairo_, f.minX(), f.minY(), f.size.width, f.size.height);
    return;
  }
  if (shape.kind == CanvasShape::Kind::circle) {
    cairo_arc(cairo_, f.minX() + f.size.width / 2, f.minY() + f.size.height / 2, shortSide / 2, 0,
              2 * std::numbers::pi);
    cairo_close_path(cairo_);
    return;
  }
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
  if (continuous) {
    for (const Corner& c : corners) {
      auto at = [&](CornerPoint p) {
        return std::pair{c.cx + (p.along * c.ux + p.across * c.vx) * radius,
                         c.cy + (p.along * c.uy + p.across * c.vy) * radius};
      };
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
    cairo_arc(cairo_, f.maxX() - radius, f.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(cairo_, f.maxX() - radius, f.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cairo_, f.minX() + radius, f.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cairo_, f.minX() + radius, f.minY() + radius, radius, pi, 3 * pi / 2);
  }
  cairo_close_path(cairo_);
}

void Canvas::fill(const CanvasShape& shape, const RGBAColor& color) {
  appendPath(shape);
  setSource(color);
  cairo_fill(cairo_);
}

void Canvas::stroke(const CanvasShape& shape, const RGBAColor& color, double lineWidth) {
  appendPath(shape);
  setSource(color);
  cairo_set_line_width(cairo_, lineWidth);
  cairo_stroke(cairo_);
}

void Canvas::fillLinearGradient(const CanvasShape& shape, UnitPoint start, UnitPoint end,
                                const std::vector<RGBAColor>& colors) {
  if (colors.empty()) return;
  if (colors.size() == 1) return fill(shape, colors.front());
  const Rect& f = shape.frame;
  cairo_pattern_t* gradient = cairo_pattern_create_linear(
      f.minX() + start.x * f.size.width, f.minY() + start.y * f.size.height,
      f.minX() + end.x * f.size.width, f.minY() + end.y * f.size.height);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const RGBAColor& c = colors[i];
    cairo_pattern_add_color_stop_rgba(gradient, static_cast<double>(i) / (colors.size() - 1), c.red,
                                      c.green, c.blue, c.alpha);
  }
  appendPath(shape);
  cairo_set_source(cairo_, gradient);
  cairo_fill(cairo_);
  cairo_pattern_destroy(gradient);
}

void Canvas::fillUltraThinMaterial(const CanvasShape& shape) {
  const double sigma = kMaterialBlurSigmaPoints * scale_;
  const int margin = static_cast<int>(std::ceil(3 * sigma));
  cairo_surface_t* target = cairo_get_group_target(cairo_);
  cairo_surface_flush(target);
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);

  appendPath(shape);
  PixelBox box = devicePathBox(cairo_, margin);
  cairo_new_path(cairo_);
  // The backdrop: the target's pixels under the shape and its blur margin.
  cairo_surface_t* image = cairo_surface_map_to_image(target, nullptr);
  const int targetWidth = cairo_image_surface_get_width(image);
  const int targetHeight = cairo_image_surface_get_height(image);
  const int sx0 = std::clamp(box.x0 + static_cast<int>(offsetX), 0, targetWidth);
  const int sy0 = std::clamp(box.y0 + static_cast<int>(offsetY), 0, targetHeight);
  const int sx1 = std::clamp(box.x1 + static_cast<int>(offsetX), 0, targetWidth);
  const int sy1 = std::clamp(box.y1 + static_cast<int>(offsetY), 0, targetHeight);
  if (sx1 <= sx0 || sy1 <= sy0) {
    cairo_surface_unmap_image(target, image);
    return;
  }
  SurfacePointer backdrop(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sx1 - sx0, sy1 - sy0));
  const int sourceStride = cairo_image_surface_get_stride(image);
  const int stride = cairo_image_surface_get_stride(backdrop.get());
  const std::uint8_t* source = cairo_image_surface_get_data(image);
  std::uint8_t* pixels = cairo_image_surface_get_data(backdrop.get());
  for (int y = sy0; y < sy1; ++y) {
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y - sy0) * stride,
                source + static_cast<std::ptrdiff_t>(y) * sourceStride + sx0 * 4,
                static_cast<std::size_t>(sx1 - sx0) * 4);
  }
  cairo_surface_unmap_image(target, image);
  rememberedGaussianBoxBlur({pixels, sx1 - sx0, sy1 - sy0, stride, 4}, sigma, BlurEdge::clamp);
  cairo_surface_mark_dirty(backdrop.get());

  cairo_save(cairo_);
  clip(shape);
  cairo_identity_matrix(cairo_);
  cairo_set_operator(cairo_, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cairo_, backdrop.get(), sx0 - offsetX, sy0 - offsetY);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
  fill(shape, kMaterialTint);
}

void Canvas::strokeArc(Point centre, double radius, double startAngle, double endAngle,
                       const RGBAColor& color, double lineWidth) {
  cairo_new_path(cairo_);
  cairo_arc(cairo_, centre.x, centre.y, radius, startAngle, endAngle);
  setSource(color);
  cairo_set_line_width(cairo_, lineWidth);
  cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cairo_);
  cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_BUTT);
}

void Canvas::beginLayer(std::optional<Rect> bounds) {
  // The layer is as large as the clip; bounded, the clip is the bounds rounded
  // out to whole pixels, so it cuts nothing that is drawn within them.
  cairo_save(cairo_);
  if (bounds) {
    cairo_rectangle(cairo_, bounds->minX(), bounds->minY(), bounds->size.width,
                    bounds->size.height);
    const PixelBox pixels = devicePathBox(cairo_, 1);
    cairo_new_path(cairo_);
    cairo_save(cairo_);
    cairo_identity_matrix(cairo_);
    cairo_rectangle(cairo_, pixels.x0, pixels.y0, pixels.x1 - pixels.x0, pixels.y1 - pixels.y0);
    cairo_restore(cairo_);
    cairo_clip(cairo_);
  }
  cairo_push_group(cairo_);
}

void Canvas::endLayerWithShadow(const CanvasShadow& shadow) {
  cairo_pattern_t* layer = cairo_pop_group(cairo_);
  // The shadow spreads beyond the layer's bounds.
  cairo_restore(cairo_);
  cairo_surface_t* layerSurface = nullptr;
  cairo_pattern_get_surface(layer, &layerSurface);
  if (shadow.color.alpha > 0 && layerSurface != nullptr) {
    cairo_surface_flush(layerSurface);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(layerSurface, &offsetX, &offsetY);
    const double sigma = shadowSigma(shadow.radius) * scale_;
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    cairo_surface_t* image = cairo_surface_map_to_image(layerSurface, nullptr);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int sourceStride = cairo_image_surface_get_stride(image);
    const std::uint8_t* source = cairo_image_surface_get_data(image);
    const auto alphaAt = [&](int x, int y) {
      return static_cast<std::uint8_t>(
          reinterpret_cast<const std::uint32_t*>(source + static_cast<std::ptrdiff_t>(y) *
                                                              sourceStride)[x] >>
          24);
    };
    // 1. Where the layer has ink: the shadow lies within the blur's reach of it,
    // and the layer's margin of room to spread. The rest of the layer stays clear.
    const PixelBox ink = inkBox(source, width, height, sourceStride);
    const int reach = gaussianBoxBlurReach(sigma) + 1;
    const PixelBox area{std::max(ink.x0 - reach, -margin), std::max(ink.y0 - reach, -margin),
                        std::min(ink.x1 + reach, width + margin),
                        std::min(ink.y1 + reach, height + margin)};
    if (ink.x1 > ink.x0 && ink.y1 > ink.y0) {
      SurfacePointer mask(
          cairo_image_surface_create(CAIRO_FORMAT_A8, area.x1 - area.x0, area.y1 - area.y0));
      const int maskStride = cairo_image_surface_get_stride(mask.get());
      std::uint8_t* maskPixels = cairo_image_surface_get_data(mask.get());
      for (int y = std::max(area.y0, 0); y < std::min(area.y1, height); ++y) {
        std::uint8_t* out =
            maskPixels + static_cast<std::ptrdiff_t>(y - area.y0) * maskStride - area.x0;
        for (int x = std::max(area.x0, 0); x < std::min(area.x1, width); ++x)
          out[x] = alphaAt(x, y);
      }
      // 2. Blurred: three box passes, about a Gaussian (the ink of an earlier
      // picture takes the blur it had then).
      rememberedGaussianBoxBlur({maskPixels, area.x1 - area.x0, area.y1 - area.y0, maskStride, 1},
                                sigma, BlurEdge::transparent);
      cairo_surface_mark_dirty(mask.get());
      // 3. The shadow colour through the blurred alpha, offset, under the layer.
      cairo_save(cairo_);
      cairo_identity_matrix(cairo_);
      setSource(shadow.color);
      cairo_mask_surface(cairo_, mask.get(), -offsetX + area.x0 + shadow.x * scale_,
                         -offsetY + area.y0 + shadow.y * scale_);
      cairo_restore(cairo_);
    }
    cairo_surface_unmap_image(layerSurface, image);
  }
  cairo_set_source(cairo_, layer);
  cairo_paint(cairo_);
  cairo_pattern_destroy(layer);
}

Size Canvas::drawText(const TextParagraph& paragraph, Point origin, const RGBAColor& color) {
  LayoutPointer layout = makeLayout(cairo_);
  shapeParagraph(layout.get(), paragraph);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  setSource(color);
  cairo_move_to(cairo_, origin.x - paragraphOriginX(layout.get()), origin.y);
  pango_cairo_show_layout(cairo_, layout.get());
  cairo_new_path(cairo_);
  return Size{static_cast<double>(logical.width) / PANGO_SCALE,
              static_cast<double>(logical.height) / PANGO_SCALE};
}

void Canvas::drawTextInBox(std::string_view text, Rect box, const Font& font,
                           const RGBAColor& color, TextAlignment alignment) {
  LayoutPointer layout = makeLayout(cairo_);
  shapeParagraph(
      layout.get(),
      TextParagraph{
          .text = std::string(text), .font = font, .wrapWidth = box.size.width, .maxLines = 1});
  pango_layout_set_alignment(layout.get(), alignment == TextAlignment::leading ? PANGO_ALIGN_LEFT
                                           : alignment == TextAlignment::center
                                               ? PANGO_ALIGN_CENTER
                                               : PANGO_ALIGN_RIGHT);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  const double height = static_cast<double>(logical.height) / PANGO_SCALE;
  setSource(color);
  cairo_move_to(cairo_, box.minX(), box.minY() + (box.size.height - height) / 2);
  pango_cairo_show_layout(cairo_, layout.get());
  cairo_new_path(cairo_);
}

void Canvas::drawSymbolGlyphs(std::string_view glyphs, Rect ink, const RGBAColor& color) {
  // Shaped large, then scaled: the glyph's outline keeps its shape at any size.
  constexpr double kReferenceSize = 100;
  LayoutPointer layout = makeLayout(cairo_);
  const PangoRectangle extents = symbolInkExtents(layout.get(), glyphs, kReferenceSize);
  const double width = static_cast<double>(extents.width) / PANGO_SCALE;
  const double height = static_cast<double>(extents.height) / PANGO_SCALE;
  if (!(width > 0) || !(height > 0)) return;
  const double factor = std::min(ink.size.width / width, ink.size.height / height);
  if (!(factor > 0)) return;
  cairo_save(cairo_);
  cairo_translate(cairo_, ink.minX() + (ink.size.width - width * factor) / 2,
                  ink.minY() + (ink.size.height - height * factor) / 2);
  cairo_scale(cairo_, factor, factor);
  setSource(color);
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
  const double left = std::round(x0);
  const double top = std::round(y0);
  double right = std::max(left + 1, std::round(x1));
  double bottom = std::max(top + 1, std::round(y1));
  double ux0 = left, uy0 = top;
  cairo_device_to_user(cairo_, &ux0, &uy0);
  cairo_device_to_user(cairo_, &right, &bottom);
  return Rect{{ux0, uy0}, {right - ux0, bottom - uy0}};
}

// How a scaled rendition was drawn, in device pixels relative to the pixel
// box it covers: equal keys draw equal pixels.
struct RenditionKey {
  double scaleX, scaleY;
  double originX, originY;  // the image's top-leading corner
  double frameX, frameY, frameWidth, frameHeight;
  int width, height;  // the pixel box
  bool operator==(const RenditionKey&) const = default;
};

struct CanvasImage::Store {
  SurfacePointer surface;
  int width;
  int height;
  std::mutex mutex;
  std::optional<RenditionKey> renditionKey;
  SurfacePointer rendition;
};

CanvasImage::CanvasImage(const UIImage& image) : store_(std::make_shared<Store>()) {
  store_->surface.reset(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height()));
  store_->width = image.width();
  store_->height = image.height();
  cairo_surface_t* surface = store_->surface.get();
  const int stride = cairo_image_surface_get_stride(surface);
  std::uint8_t* pixels = cairo_image_surface_get_data(surface);
  const std::uint8_t* rgba = image.rgba().data();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width(); ++x) {
      const std::uint8_t* p = rgba + (static_cast<std::ptrdiff_t>(y) * image.width() + x) * 4;
      const std::uint32_t a = p[3];
      auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
}

int CanvasImage::width() const { return store_->width; }
int CanvasImage::height() const { return store_->height; }

void Canvas::drawImage(const CanvasImage& image, Rect frame, std::optional<ContentMode> mode) {
  const double sx = frame.size.width / image.width();
  const double sy = frame.size.height / image.height();
  double factorX = sx;
  double factorY = sy;
  if (mode) factorX = factorY = *mode == ContentMode::fill ? std::max(sx, sy) : std::min(sx, sy);
  if (!(factorX > 0) || !(factorY > 0)) return;
  // In device pixels: the frame, the pixel box round it, and the image's corner and scale.
  cairo_matrix_t toDevice;
  cairo_get_matrix(cairo_, &toDevice);
  cairo_rectangle(cairo_, frame.minX(), frame.minY(), frame.size.width, frame.size.height);
  const PixelBox box = devicePathBox(cairo_, 0);
  cairo_new_path(cairo_);
  if (toDevice.xy != 0 || toDevice.yx != 0 || box.x1 <= box.x0 || box.y1 <= box.y0) return;
  const auto deviceX = [&](double x) { return toDevice.xx * x + toDevice.x0 - box.x0; };
  const auto deviceY = [&](double y) { return toDevice.yy * y + toDevice.y0 - box.y0; };
  const RenditionKey key{factorX * toDevice.xx,
                         factorY * toDevice.yy,
                         deviceX(frame.minX() + (frame.size.width - image.width() * factorX) / 2),
                         deviceY(frame.minY() + (frame.size.height - image.height() * factorY) / 2),
                         deviceX(frame.minX()),
                         deviceY(frame.minY()),
                         frame.size.width * toDevice.xx,
                         frame.size.height * toDevice.yy,
                         box.x1 - box.x0,
                         box.y1 - box.y0};
  CanvasImage::Store& store = *image.store_;
  const std::lock_guard lock(store.mutex);
  if (store.renditionKey != key) {
    // The image scaled into its frame once, with the good (slow) filter.
    store.rendition.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height));
    cairo_t* scaled = cairo_create(store.rendition.get());
    cairo_translate(scaled, key.originX, key.originY);
    cairo_scale(scaled, key.scaleX, key.scaleY);
    cairo_set_source_surface(scaled, store.surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(scaled), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(scaled), CAIRO_EXTEND_PAD);
    cairo_set_operator(scaled, CAIRO_OPERATOR_SOURCE);
    cairo_paint(scaled);
    cairo_destroy(scaled);
    store.renditionKey = key;
  }
  // Cut to the frame here, as drawing the image directly would: the rendition
  // holds the same pixels, so only the copy differs.
  cairo_save(cairo_);
  clip(CanvasShape::rectangle(frame));
  cairo_identity_matrix(cairo_);
  cairo_set_source_surface(cairo_, store.rendition.get(), box.x0, box.y0);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
}

struct CanvasCache::Store {
  std::mutex mutex;
  std::optional<RenditionKey> key;
  SurfacePointer surface;
};

// Where a cached frame goes on a canvas: its pixel box's corner and its rendition.
struct Canvas::CachedPlace {
  int x, y;
  RenditionKey key;
};

CanvasCache::CanvasCache() : store_(std::make_unique<Store>()) {}
CanvasCache::~CanvasCache() = default;

std::optional<Canvas::CachedPlace> Canvas::cachedPlace(Rect frame) {
  cairo_matrix_t toDevice;
  cairo_get_matrix(cairo_, &toDevice);
  cairo_rectangle(cairo_, frame.minX(), frame.minY(), frame.size.width, frame.size.height);
  const PixelBox box = devicePathBox(cairo_, 0);
  cairo_new_path(cairo_);
  if (toDevice.xy != 0 || toDevice.yx != 0 || box.x1 <= box.x0 || box.y1 <= box.y0)
    return std::nullopt;
  return CachedPlace{
      box.x0, box.y0,
      RenditionKey{toDevice.xx, toDevice.yy, toDevice.x0 - box.x0, toDevice.y0 - box.y0,
                   frame.minX(), frame.minY(), frame.size.width, frame.size.height, box.x1 - box.x0,
                   box.y1 - box.y0}};
}

void Canvas::fillCacheLocked(CanvasCache& cache, const CachedPlace& place,
                             const std::function<void(Canvas&)>& paint) const {
  CanvasCache::Store& store = *cache.store_;
  if (store.key == place.key) return;
  store.surface.reset(createImageSurface(place.key.width, place.key.height));
  Canvas cached(store.surface.get(), size_, scale_);
  const cairo_matrix_t matrix{place.key.scaleX, 0, 0, place.key.scaleY, place.key.originX,
                              place.key.originY};
  cairo_set_matrix(cached.cairo_, &matrix);
  paint(cached);
  cairo_surface_flush(store.surface.get());
  store.key = place.key;
}

void Canvas::drawCached(CanvasCache& cache, Rect frame, const std::function<void(Canvas&)>& paint) {
  const auto place = cachedPlace(frame);
  if (!place) return paint(*this);
  CanvasCache::Store& store = *cache.store_;
  const std::lock_guard lock(store.mutex);
  fillCacheLocked(cache, *place, paint);
  cairo_save(cairo_);
  cairo_identity_matrix(cairo_);
  cairo_set_source_surface(cairo_, store.surface.get(), place->x, place->y);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
}

void Canvas::prepareCached(CanvasCache& cache, Rect frame,
                           const std::function<void(Canvas&)>& paint) {
  const auto place = cachedPlace(frame);
  if (!place) return;
  const std::lock_guard lock(cache.store_->mutex);
  fillCacheLocked(cache, *place, paint);
}

Canvas::PixelRows Canvas::pixelRows() const {
  cairo_surface_flush(surface_);
  return PixelRows{cairo_image_surface_get_data(surface_), pixelWidth(), pixelHeight(),
                   cairo_image_surface_get_stride(surface_)};
}

std::array<std::uint8_t, 4> Canvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) {
    throw std::out_of_range("Canvas::pixel: outside the surface");
  }
  cairo_surface_flush(surface_);
  const std::uint8_t* data = cairo_image_surface_get_data(surface_);
  const auto value = *reinterpret_cast<const std::uint32_t*>(
      data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_) + x * 4);
  const std::uint32_t a = value >> 24;
  auto straight = [a](std::uint32_t c) {
    return static_cast<std::uint8_t>(a == 0 ? 0
                                            : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
  };
  return {straight((value >> 16) & 0xFF), straight((value >> 8) & 0xFF), straight(value & 0xFF),
          static_cast<std::uint8_t>(a)};
}

Data Canvas::encodePNG() const { return imaging::PngFrameWriter::writeOnce(pngFrame(surface_)); }

Data Canvas::encodePNG(imaging::PngFrameWriter& writer) const {
  return writer.write(pngFrame(surface_));
}

}  // namespace platform
