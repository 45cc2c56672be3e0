#pragma once

#include <mutex>
#include <optional>

#include "platform/foundation/Data.h"
#include "platform/imaging/UIImage.h"

namespace platform {

// One cover's bytes decoded once for every fill they are asked for: the
// first ask decodes with all the detail its decoding gives anyway (a JPEG's
// DCT scale, up to UIImage::kMaxDecodedSide; other formats at the drawn
// size), and later asks of the same aspect ratio that this detail covers are
// scaled down from it. It keeps that
// one bitmap, or that the bytes are no image.
class FillDecodeCache {
 public:
  explicit FillDecodeCache(Data data) : data_(std::move(data)) {}

  // What UIImage::fromData(data, drawnWidth, drawnHeight) gives, to within
  // the rounding of scaling twice.
  std::optional<UIImage> image(int drawnWidth, int drawnHeight);
  // How often the bytes have been decoded so far.
  int decodeCount() const { return decodeCount_; }

 private:
  bool serves(int drawnWidth, int drawnHeight) const;

  Data data_;
  // Copies of an entry may be drawn on several threads.
  std::mutex mutex_;
  bool decoded_ = false;
  // Nothing when the bytes are no image.
  std::optional<UIImage> image_;
  // True when image_ came out smaller than it was asked for: it holds the
  // shown region's every pixel, and no larger ask can get more.
  bool holdsEveryPixel_ = false;
  int decodeCount_ = 0;
};

}  // namespace platform
