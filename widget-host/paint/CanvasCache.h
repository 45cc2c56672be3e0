#pragma once

#include <cstddef>
#include <memory>

#include "widget-host/paint/BoxBlur.h"

namespace platform {

// What one painter paints again, kept by the object that paints it (never
// process-wide), within a stated bound:
// - the rendition of one frame (Canvas::drawCached): pixels painted once and
//   drawn again as a copy for as long as they are drawn over the same frame at
//   the same scale and pixel phase; the last frame only;
// - the blurs of the shadows and materials it draws (Canvas::keepBlursIn):
//   buffers that come back unchanged, as a shadow's mask does second after
//   second, get their kept result copied in instead of being blurred again;
//   at most kBlurBytes of them, before and after, the least lately used let go.
// Safe to use from several threads.
class CanvasCache {
 public:
  static constexpr std::size_t kBlurBytes = std::size_t{8} * 1024 * 1024;
  // A larger buffer is blurred each time rather than kept twice over.
  static constexpr std::size_t kLargestBlurBytes = kBlurBytes / 8;

  CanvasCache();
  ~CanvasCache();
  CanvasCache(const CanvasCache&) = delete;
  CanvasCache& operator=(const CanvasCache&) = delete;

  // gaussianBoxBlur of the buffer, or a copy of the result kept from a buffer
  // of the same size, pixels, sigma and edge. As the blur itself, it reads and
  // writes the buffer's pixels alone, never what lies between its rows.
  void blur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge);
  // Lets go of all it keeps, for an owner that paints no more.
  void clear();

 private:
  friend class Canvas;
  struct Store;
  std::unique_ptr<Store> store_;
};

}  // namespace platform
