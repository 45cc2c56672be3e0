/*
 * Finds the box that holds the differences between two canvases from their raw rows. Equal rows
 * are dismissed whole; in the others a scan from each end finds the outermost differing pixels,
 * and the box grows to hold them before it is widened to the grid.
 */
#include "widget-host/paint/ChangedPixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

std::optional<PixelRect> changedPixels(const Canvas& before, const Canvas& after, int grid) {
  const Canvas::PixelRows a = before.pixelRows();
  const Canvas::PixelRows b = after.pixelRows();
  if (a.width != b.width || a.height != b.height || a.width == 0) return std::nullopt;
  int top = -1, bottom = -1, left = a.width, right = -1;
  for (int y = 0; y < a.height; ++y) {
    const auto* rowA =
        reinterpret_cast<const std::uint32_t*>(a.data + std::ptrdiff_t{y} * a.stride);
    const auto* rowB =
        reinterpret_cast<const std::uint32_t*>(b.data + std::ptrdiff_t{y} * b.stride);
    // Compares the pixels only, not any padding up to the stride.
    if (std::memcmp(rowA, rowB, static_cast<std::size_t>(a.width) * 4) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    // The row is known to differ, so both scans stop inside it without a bounds test.
    int first = 0;
    while (rowA[first] == rowB[first]) ++first;
    int last = a.width - 1;
    while (rowA[last] == rowB[last]) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (top < 0) return std::nullopt;
  grid = std::max(grid, 1);
  const auto down = [grid](int value) { return value / grid * grid; };
  // Cut at the picture's edge: with grid 3 and width 10, a change in column 9 gives min(10, 12) =
  // 10.
  const auto up = [grid](int value, int limit) {
    return std::min(limit, (value + grid - 1) / grid * grid);
  };
  const int x = down(left), y = down(top);
  return PixelRect{x, y, up(right + 1, a.width) - x, up(bottom + 1, a.height) - y};
}

}  // namespace platform
