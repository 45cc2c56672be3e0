#include "widget-host/paint/RememberedBlur.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// The bytes kept, before and after: the shadows of every family on two
// devices at two scales take a few megabytes.
constexpr std::size_t kKeptBytes = 16 * 1024 * 1024;
// A larger buffer is blurred each time rather than kept twice over.
constexpr std::size_t kLargestKeptBytes = kKeptBytes / 8;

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

void rememberedGaussianBoxBlur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge) {
  const std::size_t rowBytes =
      buffer.width > 0 && buffer.height > 0 && buffer.bytesPerPixel > 0
          ? static_cast<std::size_t>(buffer.width) * static_cast<std::size_t>(buffer.bytesPerPixel)
          : 0;
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(std::max(buffer.height, 0));
  if (bytes == 0 || bytes > kLargestKeptBytes) return gaussianBoxBlur(buffer, sigmaPixels, edge);
  const auto rowAt = [&](int y) {
    return buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride;
  };
  const auto rowsOfBuffer = [&] {
    std::vector<std::uint8_t> rows(bytes);
    for (int y = 0; y < buffer.height; ++y) std::memcpy(&rows[y * rowBytes], rowAt(y), rowBytes);
    return rows;
  };
  static std::mutex mutex;
  // Most recently used first.
  static std::list<KeptBlur> kept;
  static std::size_t keptBytes = 0;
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
  {
    const std::lock_guard lock(mutex);
    if (const auto found = std::find_if(kept.begin(), kept.end(), same); found != kept.end()) {
      for (int y = 0; y < buffer.height; ++y)
        std::memcpy(rowAt(y), &found->after[y * rowBytes], rowBytes);
      kept.splice(kept.begin(), kept, found);
      return;
    }
  }
  KeptBlur blur{
      buffer.width, buffer.height, buffer.bytesPerPixel, sigmaPixels, edge, rowsOfBuffer(), {}};
  gaussianBoxBlur(buffer, sigmaPixels, edge);
  blur.after = rowsOfBuffer();
  const std::lock_guard lock(mutex);
  kept.push_front(std::move(blur));
  keptBytes += 2 * bytes;
  while (keptBytes > kKeptBytes) {
    keptBytes -= kept.back().before.size() + kept.back().after.size();
    kept.pop_back();
  }
}

}  // namespace platform
