/*
 * Finds the whole device pixels around the current path by mapping its user-space extents through
 * the current matrix.
 */
#include "widget-host/paint/CairoPixels.h"

#include <algorithm>
#include <cmath>

namespace platform {

PixelBox devicePathBox(cairo_t* cairo, int margin) {
  double x0, y0, x1, y1;
  cairo_path_extents(cairo, &x0, &y0, &x1, &y1);
  // Under a rotation any of the four corners can be the outermost.
  double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (auto& corner : corners) {
    cairo_user_to_device(cairo, &corner[0], &corner[1]);
    minX = std::min(minX, corner[0]);
    minY = std::min(minY, corner[1]);
    maxX = std::max(maxX, corner[0]);
    maxY = std::max(maxY, corner[1]);
  }
  // Rounded outwards: 1.2 to 3.5 with a margin of 2 becomes -1 to 6.
  return {static_cast<int>(std::floor(minX)) - margin, static_cast<int>(std::floor(minY)) - margin,
          static_cast<int>(std::ceil(maxX)) + margin, static_cast<int>(std::ceil(maxY)) + margin};
}

}  // namespace platform
