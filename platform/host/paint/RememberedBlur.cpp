/*
 * Blurs pixels in place, and keeps recent inputs with their results so that the same blur asked
 * for again becomes a copy. The list and its byte count are shared by all callers under one mutex.
 * A hit moves its entry to the front, and a miss blurs, stores the pair in front and drops entries
 * from the back until the total fits.
 */
#include "platform/host/paint/RememberedBlur.h"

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

struct KeptBlur {
  int width;
  int height;
  int stride;
  int bytesPerPixel;
  double sigma;
  BlurEdge edge;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

}  // namespace

void rememberedGaussianBoxBlur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge) {
  const std::size_t bytes =
      buffer.width > 0 && buffer.height > 0
          ? static_cast<std::size_t>(buffer.stride) * static_cast<std::size_t>(buffer.height)
          : 0;
  // An empty buffer, or one of more than 2 MiB (an eighth of 16 MiB), goes straight to the blur
  // and leaves the list alone.
  if (bytes == 0 || bytes > kLargestKeptBytes) return gaussianBoxBlur(buffer, sigmaPixels, edge);
  static std::mutex mutex;
  // Most recently used first.
  static std::list<KeptBlur> kept;
  static std::size_t keptBytes = 0;
  // The stride and height are compared before the bytes, so `before` is known to hold `bytes`
  // bytes by the time memcmp reads it.
  const auto same = [&](const KeptBlur& blur) {
    return blur.width == buffer.width && blur.height == buffer.height &&
           blur.stride == buffer.stride && blur.bytesPerPixel == buffer.bytesPerPixel &&
           blur.sigma == sigmaPixels && blur.edge == edge &&
           std::memcmp(blur.before.data(), buffer.pixels, bytes) == 0;
  };
  {
    const std::lock_guard lock(mutex);
    if (const auto found = std::find_if(kept.begin(), kept.end(), same); found != kept.end()) {
      std::memcpy(buffer.pixels, found->after.data(), bytes);
      kept.splice(kept.begin(), kept, found);
      return;
    }
  }
  // The input has to be copied now: the blur below overwrites it in place, and later lookups
  // compare against it.
  KeptBlur blur{buffer.width,
                buffer.height,
                buffer.stride,
                buffer.bytesPerPixel,
                sigmaPixels,
                edge,
                std::vector<std::uint8_t>(buffer.pixels, buffer.pixels + bytes),
                {}};
  // The lock is not held while blurring, so other threads can use the list meanwhile. Two threads
  // that miss on the same input each add an entry, and a lookup takes the first.
  gaussianBoxBlur(buffer, sigmaPixels, edge);
  blur.after.assign(buffer.pixels, buffer.pixels + bytes);
  const std::lock_guard lock(mutex);
  kept.push_front(std::move(blur));
  keptBytes += 2 * bytes;
  // The entry just added counts for at most 4 MiB of the 16, so the loop stops before it reaches
  // that one.
  while (keptBytes > kKeptBytes) {
    keptBytes -= kept.back().before.size() + kept.back().after.size();
    kept.pop_back();
  }
}

}  // namespace platform
