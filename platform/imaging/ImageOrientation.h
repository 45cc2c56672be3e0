#pragma once

#include "platform/foundation/Data.h"
#include "platform/imaging/UIImage.h"

namespace platform::imaging {

// How a stored image is turned to be seen upright, as its EXIF orientation
// tag says (1 to 8; anything else reads as upright).
enum class ImageOrientation {
  up = 1,
  upMirrored = 2,
  down = 3,
  downMirrored = 4,
  leftMirrored = 5,
  right = 6,
  rightMirrored = 7,
  left = 8,
};

// True when the stored image's width is the upright image's height.
bool swapsSides(ImageOrientation orientation);

// The orientation the EXIF data in a JPEG (its APP1 segment, looked for
// within the segments before the image data), a WebP (its EXIF chunk) or a
// PNG (its eXIf chunk) gives; upright when there is none or it cannot be read.
ImageOrientation orientationOf(const Data& data);

// `stored` turned upright.
UIImage orientedUpright(UIImage stored, ImageOrientation orientation);

}  // namespace platform::imaging
