/*
 * Compares `changedPixels` with a rectangle the test works out itself while it paints random
 * single-pixel changes onto one of two equal pictures.
 */
#include "widget-host/paint/ChangedPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace platform {
namespace {

// A pixel of a canvas at scale 1, painted as a 1-point square.
void paintPixel(Canvas& canvas, int x, int y, const RGBAColor& color) {
  // Whole points at scale 1 cover exactly one pixel, so no neighbour is changed by anti-aliasing.
  canvas.fill(CanvasShape::rectangle(Rect{{double(x), double(y)}, {1, 1}}), color);
}

TEST(ChangedPixelsTest, IsTheSmallestRectangleOnTheGridOutsideWhichThePicturesAgree) {
  // Seeded: scattered changes over pictures of odd sizes, on grids of one to three pixels.
  std::mt19937 random(20270103);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int width = 5 + static_cast<int>(random() % 40);
    const int height = 5 + static_cast<int>(random() % 40);
    const int grid = 1 + static_cast<int>(random() % 3);
    Canvas before(Size{double(width), double(height)}, 1);
    Canvas after(Size{double(width), double(height)}, 1);
    before.fill(CanvasShape::rectangle(Rect{{0, 0}, before.size()}), RGBAColor{0.2, 0.3, 0.4, 1});
    after.fill(CanvasShape::rectangle(Rect{{0, 0}, after.size()}), RGBAColor{0.2, 0.3, 0.4, 1});
    // Zero to three changes; two may hit the same pixel, which leaves the bounds as they are.
    const int changes = static_cast<int>(random() % 4);
    // The bounds start inside out, so the first change sets all four.
    int left = width, top = height, right = -1, bottom = -1;
    for (int i = 0; i < changes; ++i) {
      const int x = static_cast<int>(random() % width), y = static_cast<int>(random() % height);
      paintPixel(after, x, y, RGBAColor{1, 0, 0, 1});
      left = std::min(left, x), top = std::min(top, y);
      right = std::max(right, x), bottom = std::max(bottom, y);
    }
    const auto changed = changedPixels(before, after, grid);
    if (changes == 0) {
      EXPECT_FALSE(changed.has_value());
      continue;
    }
    ASSERT_TRUE(changed.has_value());
    // The near edges are rounded down to the grid and the far ones up, then cut to the picture. On
    // a grid of 3 in a picture 8 wide, a change at x 7 gives a left of 6 and a right of min(8, 9)
    // = 8, so a width of 2.
    const int x = left / grid * grid, y = top / grid * grid;
    const auto upTo = [grid](int value, int limit) {
      return std::min(limit, (value + grid - 1) / grid * grid);
    };
    EXPECT_EQ(*changed,
              (PixelRect{x, y, upTo(right + 1, width) - x, upTo(bottom + 1, height) - y}));
  }
}

TEST(ChangedPixelsTest, PicturesOfTwoSizesHaveNoCommonRectangle) {
  EXPECT_FALSE(changedPixels(Canvas(Size{4, 4}, 1), Canvas(Size{4, 5}, 1), 1).has_value());
}

}  // namespace
}  // namespace platform
