#include "extension/views/ArtworkImage.h"

#include <algorithm>
#include <cmath>

#include "platform/widgets/WidgetEnvironment.h"

namespace melodrift {

std::optional<platform::UIImage> artworkImage(const NowPlayingWidgetEntry& entry, double drawnWidth,
                                              double drawnHeight) {
  // Decoded once for every build from this entry (see NowPlayingWidgetEntry).
  if (!entry.artworkData()) return std::nullopt;
  const auto& environment = platform::WidgetEnvironment::current();
  if (drawnWidth <= 0 || drawnHeight <= 0) {
    drawnWidth = environment.displaySize.width;
    drawnHeight = environment.displaySize.height;
  }
  if (drawnWidth <= 0 || drawnHeight <= 0) return platform::UIImage::fromData(*entry.artworkData());
  // Pixels, rounded up (a bitmap a pixel short would be stretched), and never
  // past the platform's bound, whatever the host claims.
  const auto pixels = [&](double points) {
    const double wanted = std::ceil(points * std::max(1.0, environment.displayScale) - 1e-6);
    return static_cast<int>(std::min<double>(wanted, platform::UIImage::kMaxDecodedSide));
  };
  return entry.artworkDecoding()->image(pixels(drawnWidth), pixels(drawnHeight));
}

}  // namespace melodrift
