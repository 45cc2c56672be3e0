/*
 * Keeps two kinds of finished pixels so that repeated painting becomes copying: one rendered
 * frame, and a list of blurred buffers. Canvas::drawCached turns a frame into a device position
 * and a key, has the frame painted on a canvas of its own when the key differs from the kept one,
 * then copies that surface over. Canvas::blur goes to CanvasCache::blur when the canvas has a
 * cache, and otherwise blurs directly. Frame and blurs have separate mutexes, because painting a
 * frame under the first may itself ask for blurs under the second.
 */
#include "widget-host/paint/CanvasCache.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <vector>

#include "widget-host/paint/CairoPixels.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/ImageSurface.h"

namespace platform {
namespace {

// The rows of a buffer before and after its blur, end to end, without what
// lies between them (another part of a larger picture).
struct KeptBlur {
  int width;
  int height;
  int bytesPerPixel;
  double sigma;
  BlurEdge edge;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

}  // namespace

struct CanvasCache::Store {
  std::mutex frameMutex;
  std::optional<RenditionKey> frameKey;
  SurfacePointer frame;

  std::mutex blurMutex;
  // Most recently used first.
  std::list<KeptBlur> blurs;
  // Sum of the before and after sizes in the list; it has to change with every insertion and
  // removal, or the bound drifts.
  std::size_t blurBytes = 0;
};

CanvasCache::CanvasCache() : store_(std::make_unique<Store>()) {}
CanvasCache::~CanvasCache() = default;

void CanvasCache::clear() {
  Store& store = *store_;
  {
    const std::lock_guard lock(store.frameMutex);
    store.frameKey.reset();
    store.frame.reset();
  }
  const std::lock_guard lock(store.blurMutex);
  store.blurs.clear();
  store.blurBytes = 0;
}

void CanvasCache::blur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge) {
  const std::size_t rowBytes =
      buffer.width > 0 && buffer.height > 0 && buffer.bytesPerPixel > 0
          ? static_cast<std::size_t>(buffer.width) * static_cast<std::size_t>(buffer.bytesPerPixel)
          : 0;
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(std::max(buffer.height, 0));
  // An entry costs twice its buffer, so the largest kept takes 2 MiB of the 8 MiB bound, and the
  // eviction below can never reach the entry just added.
  if (bytes == 0 || bytes > kLargestBlurBytes) return gaussianBoxBlur(buffer, sigmaPixels, edge);
  const auto rowAt = [&](int y) {
    return buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride;
  };
  const auto rowsOfBuffer = [&] {
    std::vector<std::uint8_t> rows(bytes);
    for (int y = 0; y < buffer.height; ++y) std::memcpy(&rows[y * rowBytes], rowAt(y), rowBytes);
    return rows;
  };
  // Compares every pixel instead of a hash, so a match is exact; the cheap fields go first and
  // also guarantee that the row sizes agree before memcmp.
  const auto same = [&](const KeptBlur& blur) {
    if (blur.width != buffer.width || blur.height != buffer.height ||
        blur.bytesPerPixel != buffer.bytesPerPixel || blur.sigma != sigmaPixels ||
        blur.edge != edge) {
      return false;
    }
    for (int y = 0; y < buffer.height; ++y) {
      if (std::memcmp(&blur.before[y * rowBytes], rowAt(y), rowBytes) != 0) return false;
    }
    return true;
  };
  Store& store = *store_;
  {
    const std::lock_guard lock(store.blurMutex);
    if (const auto found = std::find_if(store.blurs.begin(), store.blurs.end(), same);
        found != store.blurs.end()) {
      for (int y = 0; y < buffer.height; ++y)
        std::memcpy(rowAt(y), &found->after[y * rowBytes], rowBytes);
      store.blurs.splice(store.blurs.begin(), store.blurs, found);
      return;
    }
  }
  // The input is copied before the blur overwrites it in place. The lock is not held meanwhile, so
  // two threads missing on the same pixels may both add an entry; the older one simply ages out.
  KeptBlur blur{
      buffer.width, buffer.height, buffer.bytesPerPixel, sigmaPixels, edge, rowsOfBuffer(), {}};
  gaussianBoxBlur(buffer, sigmaPixels, edge);
  blur.after = rowsOfBuffer();
  const std::lock_guard lock(store.blurMutex);
  store.blurs.push_front(std::move(blur));
  store.blurBytes += 2 * bytes;
  while (store.blurBytes > kBlurBytes) {
    store.blurBytes -= store.blurs.back().before.size() + store.blurs.back().after.size();
    store.blurs.pop_back();
  }
}

// Where a cached frame goes on a canvas: its pixel box's corner and its rendition.
struct Canvas::CachedPlace {
  int x, y;
  RenditionKey key;
};

std::optional<Canvas::CachedPlace> Canvas::cachedPlace(Rect frame) {
  cairo_matrix_t toDevice;
  cairo_get_matrix(cairo_, &toDevice);
  cairo_rectangle(cairo_, frame.minX(), frame.minY(), frame.size.width, frame.size.height);
  const PixelBox box = devicePathBox(cairo_, 0);
  cairo_new_path(cairo_);
  if (toDevice.xy != 0 || toDevice.yx != 0 || box.x1 <= box.x0 || box.y1 <= box.y0)
    return std::nullopt;
  // The origin is stored relative to the box corner: an offset of 10.25 with the corner at 10
  // gives 0.25, and so does 11.25 with 11, so a move by whole pixels reuses the frame.
  return CachedPlace{
      box.x0, box.y0,
      RenditionKey{toDevice.xx, toDevice.yy, toDevice.x0 - box.x0, toDevice.y0 - box.y0,
                   frame.minX(), frame.minY(), frame.size.width, frame.size.height, box.x1 - box.x0,
                   box.y1 - box.y0}};
}

void Canvas::fillCacheLocked(CanvasCache& cache, const CachedPlace& place,
                             const std::function<void(Canvas&)>& paint) const {
  CanvasCache::Store& store = *cache.store_;
  // The key describes geometry only, so a `paint` that would now draw something else needs the
  // cache cleared first.
  if (store.frameKey == place.key) return;
  store.frame.reset(createImageSurface(place.key.width, place.key.height));
  Canvas cached(store.frame.get(), size_, scale_);
  cached.blurs_ = blurs_;
  const cairo_matrix_t matrix{place.key.scaleX, 0, 0, place.key.scaleY, place.key.originX,
                              place.key.originY};
  cairo_set_matrix(cached.cairo_, &matrix);
  paint(cached);
  cairo_surface_flush(store.frame.get());
  store.frameKey = place.key;
}

void Canvas::drawCached(CanvasCache& cache, Rect frame, const std::function<void(Canvas&)>& paint) {
  const auto place = cachedPlace(frame);
  if (!place) return paint(*this);
  CanvasCache::Store& store = *cache.store_;
  // Held while `paint` runs, so `paint` must not call drawCached or clear on this same cache: the
  // mutex is not recursive.
  const std::lock_guard lock(store.frameMutex);
  fillCacheLocked(cache, *place, paint);
  cairo_save(cairo_);
  // The kept pixels are already at device scale, so they are placed in whole device pixels without
  // resampling.
  cairo_identity_matrix(cairo_);
  cairo_set_source_surface(cairo_, store.frame.get(), place->x, place->y);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
}

void Canvas::blur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge) const {
  if (blurs_ != nullptr) return blurs_->blur(buffer, sigmaPixels, edge);
  gaussianBoxBlur(buffer, sigmaPixels, edge);
}

}  // namespace platform
