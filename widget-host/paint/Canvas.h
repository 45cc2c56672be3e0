#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/imaging/PngFrameWriter.h"
#include "platform/toolkit/Styles.h"
#include "widget-host/geometry/Point.h"
#include "widget-host/geometry/Rect.h"
#include "widget-host/geometry/Size.h"
#include "widget-host/paint/BoxBlur.h"
#include "widget-host/paint/CanvasCache.h"
#include "widget-host/paint/CanvasImage.h"
#include "widget-host/paint/CanvasShape.h"
#include "widget-host/paint/RGBAColor.h"
#include "widget-host/text/TextMeasurer.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// A drop shadow: the content's alpha blurred, offset and painted in `color`.
struct CanvasShadow {
  RGBAColor color;
  double radius = 0;  // the toolkit's shadow radius, in points
  double x = 0;
  double y = 0;
  bool operator==(const CanvasShadow&) const = default;
};

// Where a line sits in its box: leading is the left side, trailing the right.
enum class TextAlignment { leading, center, trailing };

// A pixel surface measured in points: an ARGB32 image at a scale up to 3
// (1, 2 and 3 as a phone's screen has them; a page shown at another zoom
// asks for pixels between), transparent when made. Everything it draws goes through Cairo and
// Pango: its primitives in Canvas.cpp, its shadows and blurs in CanvasEffects.cpp, what is kept
// to draw again in CanvasCache.cpp and CanvasImage.cpp, its pixels read back in CanvasPicture.cpp.
class Canvas {
 public:
  static constexpr int kDefaultScale = 3;
  static constexpr double kMinimumScale = 0.5;

  // A transparent canvas; throws std::invalid_argument for a scale outside
  // kMinimumScale...3 or a size that is not positive.
  explicit Canvas(Size sizePoints, double scale = kDefaultScale);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Size size() const { return size_; }
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;

  void translate(double dx, double dy);
  // Narrows the clip to the shape.
  void clip(const CanvasShape& shape);

  void fill(const CanvasShape& shape, const RGBAColor& color);
  void stroke(const CanvasShape& shape, const RGBAColor& color, double lineWidth);
  // Fills the shape with colours from `start` to `end`, unit points of the
  // shape's frame: at `locations` (0...1, one per colour), or evenly spaced.
  void fillLinearGradient(const CanvasShape& shape, UnitPoint start, UnitPoint end,
                          const std::vector<RGBAColor>& colors,
                          const std::vector<double>& locations = {});
  // Gives `count` opaque pixels (premultiplied ARGB32) of a row, the first
  // centred (x, y) device pixels right of and below the frame's top-left corner,
  // each next one pixel to the right.
  using RowShader = std::function<void(double x, double y, int count, std::uint32_t* pixels)>;
  // Fills `frame` with pixels the shader computes from their place in it alone:
  // a part of a larger picture painted on a canvas of its own, moved by whole
  // pixels, has the same pixels there as the whole one (a gradient filled by
  // Cairo does not quite). Its device size is passed to `shader` first.
  void fillShaded(Rect frame, const std::function<RowShader(double width, double height)>& shader);
  // The ultra-thin material's backdrop blur, and how far round its shape it
  // reads what is painted (three sigmas).
  static constexpr double kMaterialBlurSigmaPoints = 6;
  static constexpr double kMaterialReachPoints = 3 * kMaterialBlurSigmaPoints;
  // The ultra-thin material: a strong blur of what is already painted under the shape,
  // under a light white tint, inside the shape.
  void fillUltraThinMaterial(const CanvasShape& shape);
  // An arc of a circle, angles in radians clockwise from the positive x axis, round caps.
  void strokeArc(Point centre, double radius, double startAngle, double endAngle,
                 const RGBAColor& color, double lineWidth);

  // Starts a layer: what is drawn until endLayerWithShadow is composited then.
  // Given the bounds that everything drawn in it keeps within, the layer
  // holds only those pixels.
  void beginLayer(std::optional<Rect> bounds = std::nullopt);
  // Ends the innermost layer, painting its shadow first and then the layer.
  void endLayerWithShadow(const CanvasShadow& shadow);
  // Ends the innermost layer, its pixels passed first row by row, premultiplied
  // ARGB32, through `recolour`, which changes them in place.
  void endLayerRecoloured(const std::function<void(std::uint32_t* row, int width)>& recolour);

  // Text is drawn in the text font families by the text engine the measurer
  // uses, and is plain characters, never markup.
  // A paragraph shaped as the measurer laid it out, its box at `origin`;
  // returns the size of that box as drawn.
  Size drawText(const TextParagraph& paragraph, Point origin, const RGBAColor& color);
  // Text in a box, wrapped at word boundaries on up to `maxLines` lines, the
  // last cut with "…" when the text is longer: one line is centred vertically
  // in the box, more fill it from the top.
  void drawTextInBox(std::string_view text, Rect box, const Font& font, const RGBAColor& color,
                     TextAlignment alignment, int maxLines = 1);
  // Glyphs of the symbol font, their ink scaled to fit `ink` and centred in
  // it; `mirrored`: flipped left to right within it.
  void drawSymbolGlyphs(std::string_view glyphs, Rect ink, const RGBAColor& color,
                        bool mirrored = false);
  // A rectangle moved and sized to whole device pixels (at least one high and wide),
  // so a hairline covers whole pixel rows instead of smearing over a partial one.
  Rect snappedToPixels(Rect rect) const;
  // A bitmap placed in `frame`, cut to it: `fill` covers the frame, `fit`
  // fits inside it, and no mode stretches the image to it.
  void drawImage(const CanvasImage& image, Rect frame, std::optional<ContentMode> mode);
  // Blurs of shadows and materials drawn from now on are kept in `cache` and
  // taken from it when the same pixels are blurred again (with none, each is
  // blurred); the cache's owner outlives the canvas's use of it.
  void keepBlursIn(CanvasCache* cache) { blurs_ = cache; }
  CanvasCache* keptBlurs() const { return blurs_; }
  // What `paint` draws inside `frame`, painted into the cache when it holds
  // nothing for this frame yet, and copied from it otherwise.
  void drawCached(CanvasCache& cache, Rect frame, const std::function<void(Canvas&)>& paint);

  // What is painted under `frame` so far: the straight colours of a grid of
  // pixels, `across` by `across`, spread over it (fewer where it has fewer pixels).
  std::vector<RGBAColor> sampledColors(Rect frame, int across) const;
  // The pixel at column x, row y as straight {r, g, b, a}.
  std::array<std::uint8_t, 4> pixel(int x, int y) const;
  // The pixels as Cairo holds them, for a display to show as they are:
  // premultiplied ARGB32 in the machine's byte order, `stride` bytes a row.
  struct PixelRows {
    const std::uint8_t* data;
    int width;
    int height;
    int stride;
  };
  PixelRows pixelRows() const;
  // The pixels as the PNG writer takes them: rows as kept, and how one
  // becomes straight RGBA.
  imaging::PngFrame pngFrame() const;
  // A rectangle of a canvas's device pixels.
  struct PixelArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  // The pixels of `from` as they are (those of `part` only, when given), its
  // top-left at device pixel (x, y) of this canvas, cut to it.
  void copyPixels(const Canvas& from, int x, int y, std::optional<PixelArea> part = std::nullopt);
  // The surface as PNG bytes, written for speed rather than size.
  Data encodePNG() const;
  // The same through a writer that keeps the last picture of its slot, so
  // rows as they were then are not deflated again.
  Data encodePNG(imaging::PngFrameWriter& writer) const;

 private:
  friend class CanvasStateGuard;
  // Saves and restores the clip and translation (a CanvasStateGuard pairs them).
  void save();
  void restore();
  // A canvas drawing into `surface` (which it holds a reference to) at `scale`.
  Canvas(cairo_surface_t* surface, Size sizePoints, double scale);
  void appendPath(const CanvasShape& shape);
  struct CachedPlace;
  // Where `frame` goes in device pixels; none where the canvas is rotated or the frame empty.
  std::optional<CachedPlace> cachedPlace(Rect frame);
  // Paints the cache for `place` unless it holds it already; the caller holds its lock.
  void fillCacheLocked(CanvasCache& cache, const CachedPlace& place,
                       const std::function<void(Canvas&)>& paint) const;
  void setSource(const RGBAColor& color);
  // gaussianBoxBlur, through the kept blurs when there are any.
  void blur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge) const;

  Size size_;
  double scale_;
  cairo_surface_t* surface_;
  cairo_t* cairo_;
  CanvasCache* blurs_ = nullptr;
};

// The canvas's clip and translation saved while the guard lives, and restored
// when it goes, on every way out of the scope that made it.
class CanvasStateGuard {
 public:
  explicit CanvasStateGuard(Canvas& canvas) : canvas_(canvas) { canvas_.save(); }
  ~CanvasStateGuard() { canvas_.restore(); }
  CanvasStateGuard(const CanvasStateGuard&) = delete;
  CanvasStateGuard& operator=(const CanvasStateGuard&) = delete;

 private:
  Canvas& canvas_;
};

}  // namespace platform
