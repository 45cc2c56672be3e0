/*
 * Decodes an image for the frame it fills and keeps that one bitmap for later frames it can also
 * serve. `image` first asks `serves` whether the kept result will do, decodes again if not, then
 * cuts and shrinks the bitmap to the frame asked for. The bitmap and the flags describing it
 * change together under the mutex.
 */
#include "platform/imaging/FillDecodeCache.h"

#include <algorithm>

#include "platform/imaging/AreaResampler.h"
#include "platform/imaging/DecodePlan.h"
#include "platform/imaging/ImageDecoding.h"

namespace platform {

// Takes no lock itself; `image` calls it with the mutex held.
bool FillDecodeCache::serves(int drawnWidth, int drawnHeight) const {
  if (!decoded_) return false;
  // A failed decode is remembered too: the answer stays "no image" without another attempt.
  if (!image_) return true;
  // The same aspect ratio: a fill of the kept image would cut at most a pixel's rounding.
  const imaging::DecodeRequest fill{
      imaging::DecodeRequest::Fit::fill, {drawnWidth, drawnHeight}, UIImage::kMaxDecodedSide};
  const imaging::DecodePlan plan = fill.planFor({image_->width(), image_->height()});
  // A kept 300x200 image serves a 150x100 frame, as the whole of it is used. A 100x100 frame would
  // use only 200x200 of it, so that decodes anew.
  const bool sameShape =
      plan.region.width >= image_->width() - 1 && plan.region.height >= image_->height() - 1;
  // Sides are compared up to the decoding limit, since a decode gives no more than that however
  // large the frame.
  const bool covers = image_->width() >= std::min(drawnWidth, UIImage::kMaxDecodedSide) &&
                      image_->height() >= std::min(drawnHeight, UIImage::kMaxDecodedSide);
  return sameShape && (covers || holdsEveryPixel_);
}

std::optional<UIImage> FillDecodeCache::image(int drawnWidth, int drawnHeight) {
  drawnWidth = std::max(1, drawnWidth);
  drawnHeight = std::max(1, drawnHeight);
  // Held through the decode, so a second caller waits and can then use the same bitmap.
  const std::lock_guard lock(mutex_);
  if (!serves(drawnWidth, drawnHeight)) {
    // The one bitmap kept is dropped before the next is made.
    image_.reset();
    image_ = imaging::decodeImage(data_,
                                  {imaging::DecodeRequest::Fit::fill,
                                   {drawnWidth, drawnHeight},
                                   UIImage::kMaxDecodedSide,
                                   /*keepDecodedDetail=*/true},
                                  {});
    decoded_ = true;
    ++decodeCount_;
    // Set when the bitmap came out smaller than its frame; `serves` then accepts it for larger
    // frames of the same shape as well.
    holdsEveryPixel_ = image_ && (image_->width() < drawnWidth || image_->height() < drawnHeight);
  }
  if (!image_) return std::nullopt;
  const imaging::DecodePlan plan =
      imaging::DecodeRequest{
          imaging::DecodeRequest::Fit::fill, {drawnWidth, drawnHeight}, UIImage::kMaxDecodedSide}
          .planFor({image_->width(), image_->height()});
  // The target never exceeds the region, nor the region the bitmap, so equal sizes mean there is
  // nothing to cut or shrink.
  if (plan.target == imaging::PixelSize{image_->width(), image_->height()}) return image_;
  imaging::AreaResampler resampler(plan.region.x, plan.region.y, plan.region.size(), plan.target,
                                   imaging::AreaResampler::RowOrder::topToBottom);
  const std::size_t stride = static_cast<std::size_t>(image_->width()) * 4;
  // Whole rows go in from top to bottom, as this row order requires; the resampler passes over
  // what lies outside the region.
  for (int y = 0; y < image_->height(); ++y) {
    resampler.addPixels(y, 0, 1, image_->width(), image_->rgba().data() + stride * y);
  }
  return UIImage(plan.target.width, plan.target.height, resampler.finish());
}

}  // namespace platform
