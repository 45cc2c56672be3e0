#include "widget-host/paint/BoxBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// Half-widths of three boxes whose succession has variance sigma² (after
// Kovesi, "Fast almost-Gaussian filtering").
std::array<int, 3> boxRadii(double sigma) {
  constexpr int kPasses = 3;
  const double ideal = std::sqrt(12.0 * sigma * sigma / kPasses + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m =
      (12.0 * sigma * sigma - kPasses * lower * lower - 4.0 * kPasses * lower - 3.0 * kPasses) /
      (-4.0 * lower - 4.0);
  const int lowerCount = static_cast<int>(std::lround(m));
  std::array<int, 3> radii{};
  for (int i = 0; i < kPasses; ++i) radii[i] = ((i < lowerCount ? lower : upper) - 1) / 2;
  return radii;
}

// The rounded mean of a box's sum, (sum + width / 2) / width. Sums never
// exceed 255 × width, and for boxes narrower than 4096 a multiplication by
// the reciprocal rounded up gives exactly that quotient.
class BoxMean {
 public:
  explicit BoxMean(int width)
      : width_(static_cast<std::uint32_t>(width)),
        half_(width_ / 2),
        factor_(width < 4096 ? (std::uint64_t{1} << 32) / width_ + 1 : 0) {}
  std::uint8_t operator()(std::uint32_t sum) const {
    if (factor_ == 0) return static_cast<std::uint8_t>((sum + half_) / width_);
    return static_cast<std::uint8_t>(((sum + half_) * factor_) >> 32);
  }

 private:
  std::uint32_t width_;
  std::uint32_t half_;
  std::uint64_t factor_;
};

// One box pass along each row: every channel's sum slides along the row.
void blurRows(const BlurBuffer& buffer, int radius, BlurEdge edge,
              std::vector<std::uint8_t>& line) {
  const int channels = buffer.bytesPerPixel;
  const int count = buffer.width;
  const BoxMean mean(2 * radius + 1);
  line.resize(static_cast<std::size_t>(count) * channels);
  for (int y = 0; y < buffer.height; ++y) {
    std::uint8_t* row = buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride;
    std::copy(row, row + line.size(), line.begin());
    for (int c = 0; c < channels; ++c) {
      const std::uint8_t* in = line.data() + c;
      std::uint8_t* out = row + c;
      auto sample = [&](int i) -> std::uint32_t {
        if (i < 0 || i >= count) {
          if (edge == BlurEdge::transparent) return 0;
          i = std::clamp(i, 0, count - 1);
        }
        return in[static_cast<std::ptrdiff_t>(i) * channels];
      };
      std::uint32_t sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += sample(i);
      // Where the whole box lies inside the row, no edge needs minding.
      const int first = std::min(radius, count);
      const int last = std::max(first, count - radius - 1);
      int i = 0;
      for (; i < first; ++i) {
        out[static_cast<std::ptrdiff_t>(i) * channels] = mean(sum);
        sum += sample(i + radius + 1) - sample(i - radius);
      }
      for (; i < last; ++i) {
        out[static_cast<std::ptrdiff_t>(i) * channels] = mean(sum);
        sum += in[static_cast<std::ptrdiff_t>(i + radius + 1) * channels] -
               in[static_cast<std::ptrdiff_t>(i - radius) * channels];
      }
      for (; i < count; ++i) {
        out[static_cast<std::ptrdiff_t>(i) * channels] = mean(sum);
        sum += sample(i + radius + 1) - sample(i - radius);
      }
    }
  }
}

// One box pass down the columns: a sum per byte of a row slides down the
// rows, so memory is read row by row.
void blurColumns(const BlurBuffer& buffer, int radius, BlurEdge edge,
                 std::vector<std::uint8_t>& copy, std::vector<std::uint32_t>& sums) {
  const int count = buffer.height;
  const std::size_t rowBytes = static_cast<std::size_t>(buffer.width) * buffer.bytesPerPixel;
  const BoxMean mean(2 * radius + 1);
  copy.resize(rowBytes * static_cast<std::size_t>(count));
  for (int y = 0; y < count; ++y) {
    const std::uint8_t* row = buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride;
    std::copy(row, row + rowBytes, copy.begin() + static_cast<std::ptrdiff_t>(rowBytes * y));
  }
  // The row a position reads, or null for the zeros beyond a transparent edge.
  auto rowAt = [&](int i) -> const std::uint8_t* {
    if (i < 0 || i >= count) {
      if (edge == BlurEdge::transparent) return nullptr;
      i = std::clamp(i, 0, count - 1);
    }
    return copy.data() + rowBytes * static_cast<std::size_t>(i);
  };
  sums.assign(rowBytes, 0);
  for (int i = -radius; i <= radius; ++i) {
    if (const std::uint8_t* row = rowAt(i)) {
      for (std::size_t x = 0; x < rowBytes; ++x) sums[x] += row[x];
    }
  }
  for (int y = 0; y < count; ++y) {
    std::uint8_t* out = buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride;
    for (std::size_t x = 0; x < rowBytes; ++x) out[x] = mean(sums[x]);
    const std::uint8_t* entering = rowAt(y + radius + 1);
    const std::uint8_t* leaving = rowAt(y - radius);
    if (entering) {
      for (std::size_t x = 0; x < rowBytes; ++x) sums[x] += entering[x];
    }
    if (leaving) {
      for (std::size_t x = 0; x < rowBytes; ++x) sums[x] -= leaving[x];
    }
  }
}

}  // namespace

int gaussianBoxBlurReach(double sigmaPixels) {
  if (!(sigmaPixels > 0)) return 0;
  int reach = 0;
  for (int radius : boxRadii(sigmaPixels)) reach += std::max(radius, 0);
  return reach;
}

void gaussianBoxBlur(const BlurBuffer& buffer, double sigmaPixels, BlurEdge edge) {
  if (!(sigmaPixels > 0) || buffer.width <= 0 || buffer.height <= 0) return;
  // Channels are independent, so every channel's pass is made at once.
  std::vector<std::uint8_t> scratch;
  std::vector<std::uint32_t> sums;
  for (int radius : boxRadii(sigmaPixels)) {
    if (radius <= 0) continue;
    blurRows(buffer, radius, edge, scratch);
    blurColumns(buffer, radius, edge, scratch, sums);
  }
}

}  // namespace platform
