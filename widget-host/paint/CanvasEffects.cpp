#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "widget-host/paint/BoxBlur.h"
#include "widget-host/paint/CairoPixels.h"
#include "widget-host/paint/Canvas.h"

// The canvas's effects: shadows under layers, and the material's backdrop blur.
namespace platform {
namespace {

// The blur of a shadow of radius r is a Gaussian of sigma r / 2, as for a
// CSS or Core Graphics blur radius.
double shadowSigma(double radius) { return radius / 2; }
constexpr RGBAColor kMaterialTint{1, 1, 1, 0.14};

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

}  // namespace

void Canvas::fillUltraThinMaterial(const CanvasShape& shape) {
  const double sigma = kMaterialBlurSigmaPoints * scale_;
  const int margin = static_cast<int>(std::ceil(kMaterialReachPoints * scale_));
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
  blur({pixels, sx1 - sx0, sy1 - sy0, stride, 4}, sigma, BlurEdge::clamp);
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
      blur({maskPixels, area.x1 - area.x0, area.y1 - area.y0, maskStride, 1}, sigma,
           BlurEdge::transparent);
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

void Canvas::endLayerRecoloured(
    const std::function<void(std::uint32_t* row, int width)>& recolour) {
  cairo_pattern_t* layer = cairo_pop_group(cairo_);
  cairo_restore(cairo_);
  cairo_surface_t* layerSurface = nullptr;
  cairo_pattern_get_surface(layer, &layerSurface);
  if (layerSurface != nullptr) {
    cairo_surface_flush(layerSurface);
    cairo_surface_t* image = cairo_surface_map_to_image(layerSurface, nullptr);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::uint8_t* pixels = cairo_image_surface_get_data(image);
    for (int y = 0; y < height; ++y) {
      recolour(reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride),
               width);
    }
    cairo_surface_mark_dirty(image);
    cairo_surface_unmap_image(layerSurface, image);
  }
  cairo_set_source(cairo_, layer);
  cairo_paint(cairo_);
  cairo_pattern_destroy(layer);
}

}  // namespace platform
