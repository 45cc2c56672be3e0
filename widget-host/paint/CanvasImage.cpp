/*
 * Turns straight RGBA bytes into a premultiplied Cairo surface once, then draws it into frames
 * through a scaled copy. A draw works out the image's scale and corner in device pixels and makes
 * a key of them; the slow filter runs again only when the key differs from the last one. What
 * reaches the canvas is then an unscaled copy, clipped to the frame. Copies of an image share one
 * store, so its mutex is held from the key's comparison to the final paint: another thread could
 * otherwise replace the rendition while it is being read.
 */
#include "widget-host/paint/CanvasImage.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/imaging/UIImage.h"
#include "widget-host/paint/CairoPixels.h"
#include "widget-host/paint/Canvas.h"

namespace platform {

struct CanvasImage::Store {
  SurfacePointer surface;
  int width;
  int height;
  std::mutex mutex;
  // Empty until the first draw, so that draw's comparison fails and makes the rendition. With one
  // key kept, two sizes drawn in turn replace each other.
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
      // Rounded to the nearest: c 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      // ARGB32 is a 32-bit word in native byte order with alpha on top, so it is written as a
      // number, not byte by byte.
      row[x] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
    }
  }
  // The pixels were written past Cairo, which has to be told before it reads the surface.
  cairo_surface_mark_dirty(surface);
}

int CanvasImage::width() const { return store_->width; }
int CanvasImage::height() const { return store_->height; }

void Canvas::drawImage(const CanvasImage& image, Rect frame, std::optional<ContentMode> mode) {
  const double sx = frame.size.width / image.width();
  const double sy = frame.size.height / image.height();
  double factorX = sx;
  double factorY = sy;
  // Fill takes the larger factor, so the frame is covered: a 100 x 50 image in a 50 x 50 frame has
  // factors 0.5 and 1 and is scaled by 1. Without a mode each axis stretches on its own.
  if (mode) factorX = factorY = *mode == ContentMode::fill ? std::max(sx, sy) : std::min(sx, sy);
  // Negated so that NaN, as from 0 / 0, is refused along with zero and negative factors.
  if (!(factorX > 0) || !(factorY > 0)) return;
  // In device pixels: the frame, the pixel box round it, and the image's corner and scale.
  cairo_matrix_t toDevice;
  cairo_get_matrix(cairo_, &toDevice);
  cairo_rectangle(cairo_, frame.minX(), frame.minY(), frame.size.width, frame.size.height);
  const PixelBox box = devicePathBox(cairo_, 0);
  cairo_new_path(cairo_);
  // A key holds scales and offsets only, so nothing is drawn under rotation or skew, nor for an
  // empty box.
  if (toDevice.xy != 0 || toDevice.yx != 0 || box.x1 <= box.x0 || box.y1 <= box.y0) return;
  const auto deviceX = [&](double x) { return toDevice.xx * x + toDevice.x0 - box.x0; };
  const auto deviceY = [&](double y) { return toDevice.yy * y + toDevice.y0 - box.y0; };
  // Offsets count from the box's corner, so the frame's whole-pixel position drops out and its
  // phase within a pixel stays.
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
  // After the clip, which is given in the canvas's own coordinates. The rendition is in device
  // pixels already, and any scale left here would resample it.
  cairo_identity_matrix(cairo_);
  cairo_set_source_surface(cairo_, store.rendition.get(), box.x0, box.y0);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
}

}  // namespace platform
