/*
 * Paints small pictures and reads single pixels back to pin down shapes, clips, shadows,
 * materials, gradients, text and the cache, then checks the blur on raw byte buffers. Shapes are
 * given in points while `pixel` takes device pixels, so a test that draws above 1x multiplies its
 * coordinates by the scale. Flat areas are compared exactly, while blurs and gradients are held to
 * bounds. Cached results are compared with freshly computed ones and must agree without any
 * tolerance.
 */
#include "widget-host/paint/Canvas.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/PngComparison.h"
#include "widget-host/paint/BoxBlur.h"

namespace platform {
namespace {

constexpr RGBAColor kRed{1, 0, 0, 1};
constexpr RGBAColor kBlack{0, 0, 0, 1};
constexpr RGBAColor kWhite{1, 1, 1, 1};

int alphaAt(const Canvas& canvas, int x, int y) { return canvas.pixel(x, y)[3]; }

TEST(CanvasTest, RoundedRectangleFillsInsideAndLeavesItsCornersClear) {
  struct Row {
    const char* name;
    RoundedCornerStyle style;
    int scale;
  };
  for (const Row& row : {Row{"continuous @1x", RoundedCornerStyle::continuous, 1},
                         Row{"continuous @3x", RoundedCornerStyle::continuous, 3},
                         Row{"circular @2x", RoundedCornerStyle::circular, 2}}) {
    SCOPED_TRACE(row.name);
    Canvas canvas(Size{100, 100}, row.scale);
    canvas.fill(CanvasShape::roundedRectangle(Rect{{10, 10}, {80, 80}}, 20, row.style), kRed);
    const int s = row.scale;
    EXPECT_EQ(canvas.pixel(50 * s, 50 * s), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    // Mid-edge pixels are inside; the corner's tip and everything outside are clear.
    EXPECT_EQ(alphaAt(canvas, 10 * s, 50 * s), 255);
    // The last device row inside the shape, whose lower edge is at 90 points: at 3x this is row 89
    // * 3 + 2 = 269, and row 270 would already be outside.
    EXPECT_EQ(alphaAt(canvas, 50 * s, 89 * s + s - 1), 255);
    // For the circular style the corner's arc has its centre at (30, 30) and a radius of 20. The
    // point (11, 11) is 19 away on both axes, about 26.9 in a straight line, so it is inside the
    // rectangle but outside the arc.
    EXPECT_EQ(alphaAt(canvas, 11 * s, 11 * s), 0);
    EXPECT_EQ(alphaAt(canvas, 88 * s, 88 * s), 0);
    EXPECT_EQ(alphaAt(canvas, 5 * s, 50 * s), 0);
  }
}

TEST(CanvasTest, CapsuleAndCircleAreRoundToTheShortSide) {
  Canvas canvas(Size{100, 40}, 1);
  canvas.fill(CanvasShape::capsule(Rect{{0, 0}, {100, 40}}, RoundedCornerStyle::continuous), kRed);
  EXPECT_EQ(alphaAt(canvas, 50, 1), 255);
  EXPECT_EQ(alphaAt(canvas, 1, 20), 255);
  // The left end is round about (20, 20) with a radius of 20, half the short side. Pixel (2, 2) is
  // about 24.7 from that centre and stays clear, while (1, 20) is on the centre's own row and is
  // filled.
  EXPECT_EQ(alphaAt(canvas, 2, 2), 0);
  Canvas circle(Size{100, 40}, 1);
  circle.fill(CanvasShape::circle(Rect{{0, 0}, {100, 40}}), kRed);
  EXPECT_EQ(alphaAt(circle, 50, 20), 255);
  EXPECT_EQ(alphaAt(circle, 25, 20), 0);  // the circle is 40 across, centred
}

TEST(CanvasTest, ClipLimitsLaterDrawingUntilRestored) {
  Canvas canvas(Size{40, 40}, 1);
  {
    const CanvasStateGuard clipped(canvas);
    canvas.clip(CanvasShape::rectangle(Rect{{0, 0}, {20, 40}}));
    // The fill covers the whole canvas, so a clear right half can come from nothing but the clip
    // at x 20.
    canvas.fill(CanvasShape::rectangle(Rect{{0, 0}, {40, 40}}), kRed);
  }
  EXPECT_EQ(alphaAt(canvas, 10, 20), 255);
  EXPECT_EQ(alphaAt(canvas, 30, 20), 0);
}

TEST(CanvasTest, ShadowFallsOffGraduallyAndFollowsItsOffset) {
  Canvas canvas(Size{120, 120}, 1);
  canvas.beginLayer();
  canvas.fill(CanvasShape::rectangle(Rect{{40, 40}, {40, 40}}), kRed);
  // The shape covers y 40 to 80, so a shadow moved down by 6 is centred on 46 to 86. Row 84 lies
  // under the moved shape and row 36 ten points above it, although both are about four points from
  // the shape itself.
  canvas.endLayerWithShadow(CanvasShadow{kBlack, 12, 0, 6});
  // The shape itself stays on top of its shadow.
  EXPECT_EQ(canvas.pixel(60, 60), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  // Below the shape the alpha falls step by step: no hard edge.
  std::vector<int> below;
  // Column 60 runs through the middle of the shape, and row 80 is the first one below it, so what
  // is read here is shadow alone.
  for (int y = 80; y < 105; ++y) below.push_back(alphaAt(canvas, 60, y));
  EXPECT_GT(below.front(), 60);
  EXPECT_LT(below.back(), 10);
  for (std::size_t i = 1; i < below.size(); ++i) {
    EXPECT_LE(below[i], below[i - 1]) << "at " << i;
    // A shadow without blur would fall from over 60 to nothing in one row, which this limit of 40
    // per row catches.
    EXPECT_LT(below[i - 1] - below[i], 40) << "a hard step at " << i;
  }
  // Offset downwards: darker below the shape than above it.
  EXPECT_GT(alphaAt(canvas, 60, 84), alphaAt(canvas, 60, 36));
}

TEST(CanvasTest, UltraThinMaterialBlursOnlyTheBackdropUnderTheShape) {
  Canvas canvas(Size{100, 60}, 1);
  canvas.fill(CanvasShape::rectangle(Rect{{0, 0}, {50, 60}}), kBlack);
  canvas.fill(CanvasShape::rectangle(Rect{{50, 0}, {50, 60}}), kWhite);
  // The backdrop's edge is at x 50 and the material covers x 20 to 80, y 20 to 40. Without a blur,
  // pixel 47 would read 0 and pixel 53 would read 255. Row 10 is outside the material and is
  // sampled even nearer to the edge, at 48 and 52, where a blur that leaked out would show first.
  canvas.fillUltraThinMaterial(CanvasShape::rectangle(Rect{{20, 20}, {60, 20}}));
  // Inside: the black/white edge is smeared into greys on both sides.
  EXPECT_GT(canvas.pixel(47, 30)[0], 40);
  EXPECT_LT(canvas.pixel(53, 30)[0], 215);
  // Outside: untouched and still sharp.
  EXPECT_EQ(canvas.pixel(48, 10)[0], 0);
  EXPECT_EQ(canvas.pixel(52, 10)[0], 255);
}

TEST(CanvasTest, LinearGradientSpacesItsColoursEvenly) {
  // With 101 pixels the centre of pixel 50 is at 50.5, exactly half way, where the second of three
  // evenly spaced colours is pure. The end pixels are sampled half a pixel in, about 1% towards
  // green, hence bounds of 245 rather than 255.
  Canvas canvas(Size{101, 10}, 1);
  canvas.fillLinearGradient(CanvasShape::rectangle(Rect{{0, 0}, {101, 10}}), UnitPoint::leading(),
                            UnitPoint::trailing(),
                            {kRed, RGBAColor{0, 1, 0, 1}, RGBAColor{0, 0, 1, 1}});
  const auto middle = canvas.pixel(50, 5);
  EXPECT_GT(middle[1], 245);
  EXPECT_LT(middle[0], 10);
  EXPECT_GT(canvas.pixel(0, 5)[0], 245);
  EXPECT_GT(canvas.pixel(100, 5)[2], 245);
}

TEST(CanvasTest, TextIsDrawnAsPlainCharactersNeverAsMarkup) {
  // As markup "<i></i>" would be an empty string and leave no ink.
  Canvas canvas(Size{80, 30}, 2);
  canvas.drawText(TextParagraph{.text = "<i></i>"}, Point{2, 4}, kWhite);
  int inked = 0;
  for (int y = 0; y < canvas.pixelHeight(); ++y) {
    for (int x = 0; x < canvas.pixelWidth(); ++x) inked += alphaAt(canvas, x, y) > 128;
  }
  EXPECT_GT(inked, 50);
}

TEST(CanvasTest, PngHasThePixelSizeOfPointsTimesScale) {
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    Canvas canvas(Size{30, 20}, scale);
    canvas.fill(CanvasShape::rectangle(Rect{{0, 0}, {30, 20}}), kRed);
    const auto decoded = testsupport::decodePng(canvas.encodePNG());
    // The decoded picture is dereferenced below, so a failed decode has to end the test here.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 30 * scale);
    EXPECT_EQ(decoded->height, 20 * scale);
    EXPECT_EQ(decoded->at(5, 5), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  }
}

TEST(CanvasTest, ACacheFilledOnAnotherThreadIsDrawnWithoutPaintingItAgain) {
  // Large enough for the surfaces mapped in huge pages.
  const Size size{1200, 900};
  const Rect frame{{0, 0}, size};
  int paints = 0;
  const auto paint = [&](Canvas& into) {
    ++paints;
    into.fillLinearGradient(CanvasShape::rectangle(frame), UnitPoint::topLeading(),
                            UnitPoint::bottomTrailing(), {kRed, RGBAColor{0, 1, 0, 1}, kWhite});
  };
  CanvasCache cache;
  // The join comes before anything else touches `cache` or `paints`, so the two threads do not use
  // them at the same time. The canvas that filled the cache is gone by then, so the kept drawing
  // must not depend on it.
  std::thread([&] {
    Canvas first(size, 2);
    first.drawCached(cache, frame, paint);
  }).join();
  Canvas drawn(size, 2);
  EXPECT_EQ(alphaAt(drawn, 0, 0), 0) << "transparent when made";
  EXPECT_EQ(alphaAt(drawn, drawn.pixelWidth() - 1, drawn.pixelHeight() - 1), 0);
  drawn.drawCached(cache, frame, paint);
  // Counted before `paint(direct)` below, which raises the count itself.
  EXPECT_EQ(paints, 1);
  Canvas direct(size, 2);
  paint(direct);
  EXPECT_TRUE(testsupport::pngsMatch(drawn.encodePNG(), direct.encodePNG(), 0, "prepared-cache"));
}

TEST(CanvasTest, RefusesScalesAndSizesItCannotDraw) {
  EXPECT_THROW(Canvas(Size{10, 10}, 0), std::invalid_argument);
  EXPECT_THROW(Canvas(Size{10, 10}, 4), std::invalid_argument);
  EXPECT_THROW(Canvas(Size{0, 10}, 1), std::invalid_argument);
}

TEST(BoxBlurTest, SpreadsAnImpulseSymmetricallyAndKeepsFlatAreasFlat) {
  std::vector<std::uint8_t> pixels(41 * 41, 0);
  // The impulse is in the centre, column 20 of row 20, so equal distances to both sides must read
  // equal values. With a sigma of 1.5 nothing reaches the corner, 20 pixels away on both axes.
  pixels[20 * 41 + 20] = 255;
  std::vector<std::uint8_t> flat(41 * 41, 200);
  gaussianBoxBlur({pixels.data(), 41, 41, 41, 1}, 1.5, BlurEdge::transparent);
  // The flat area must keep its 200 up to the corner, so with this edge nothing darker may enter
  // from outside the buffer.
  gaussianBoxBlur({flat.data(), 41, 41, 41, 1}, 4, BlurEdge::clamp);
  EXPECT_LT(pixels[20 * 41 + 20], 255);
  EXPECT_EQ(pixels[20 * 41 + 18], pixels[20 * 41 + 22]);
  EXPECT_EQ(pixels[18 * 41 + 20], pixels[22 * 41 + 20]);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(flat[0], 200);
  EXPECT_EQ(flat[20 * 41 + 20], 200);
}

TEST(BoxBlurTest, ARememberedBlurIsTheBlurOfTheseVeryBytes) {
  CanvasCache kept;
  // An impulse, and the same with one byte more: a kept result must match all
  // of the buffer, not only its size.
  std::vector<std::uint8_t> impulse(31 * 29, 0);
  impulse[14 * 31 + 15] = 255;
  std::vector<std::uint8_t> other = impulse;
  other[3] = 90;
  // The first two rounds give the cache new input and the last two repeat it. Blurring works in
  // place, so the plain and the remembered blur both start from their own copy.
  for (const auto& input : {impulse, other, impulse, other}) {
    std::vector<std::uint8_t> expected = input;
    gaussianBoxBlur({expected.data(), 31, 29, 31, 1}, 2.5, BlurEdge::transparent);
    std::vector<std::uint8_t> remembered = input;
    kept.blur({remembered.data(), 31, 29, 31, 1}, 2.5, BlurEdge::transparent);
    EXPECT_EQ(remembered, expected);
  }
  // The same bytes read with another sigma or edge are blurred again.
  std::vector<std::uint8_t> wider = impulse;
  gaussianBoxBlur({wider.data(), 31, 29, 31, 1}, 4, BlurEdge::clamp);
  std::vector<std::uint8_t> remembered = impulse;
  kept.blur({remembered.data(), 31, 29, 31, 1}, 4, BlurEdge::clamp);
  EXPECT_EQ(remembered, wider);
}

// A part of a larger picture, its rows a picture's stride apart and its
// last row ending where the picture ends: a remembered blur reads and writes
// that part's pixels alone, as the blur itself does, however the rest changes.
TEST(BoxBlurTest, ARememberedBlurOfAPartLeavesTheRestAlone) {
  // The part starts at byte 6 * 40 + 25 = 265. Its last row starts at 785 and is 15 wide, ending
  // at 800, the size of the picture, so handling a full stride for that row would run past the
  // buffer.
  constexpr int kStride = 40, kHeight = 20, kLeft = 25, kTop = 6;
  constexpr int kWidth = kStride - kLeft;
  std::vector<std::uint8_t> picture(kStride * kHeight);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 37);
  CanvasCache kept;
  for (int round = 0; round < 3; ++round) {
    // The rest of the picture is another each time; the part is the same.
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kLeft; ++x) picture[y * kStride + x] = static_cast<std::uint8_t>(round);
    }
    std::vector<std::uint8_t> expected = picture;
    gaussianBoxBlur({expected.data() + kTop * kStride + kLeft, kWidth, kHeight - kTop, kStride, 1},
                    2, BlurEdge::clamp);
    std::vector<std::uint8_t> remembered = picture;
    kept.blur({remembered.data() + kTop * kStride + kLeft, kWidth, kHeight - kTop, kStride, 1}, 2,
              BlurEdge::clamp);
    // Whole pictures are compared, so a byte written outside the part fails the test too.
    EXPECT_EQ(remembered, expected) << "round " << round;
  }
}

TEST(PngComparisonTest, AcceptsWithinToleranceAndWritesPicturesOtherwise) {
  Canvas expected(Size{10, 10}, 1);
  expected.fill(CanvasShape::rectangle(Rect{{0, 0}, {10, 10}}), RGBAColor{0.5, 0.5, 0.5, 1});
  Canvas close(Size{10, 10}, 1);
  // 0.51 and 0.5 are about 2.6 apart on the scale of 255, within the tolerance of 4.
  close.fill(CanvasShape::rectangle(Rect{{0, 0}, {10, 10}}), RGBAColor{0.51, 0.5, 0.5, 1});
  Canvas different(Size{10, 10}, 1);
  different.fill(CanvasShape::rectangle(Rect{{0, 0}, {5, 10}}), kRed);
  EXPECT_TRUE(testsupport::pngsMatch(close.encodePNG(), expected.encodePNG(), 4, "canvas-close"));
  const auto result =
      testsupport::pngsMatch(different.encodePNG(), expected.encodePNG(), 4, "canvas-different");
  EXPECT_FALSE(result);
  EXPECT_TRUE(std::filesystem::exists(testsupport::pictureOutputPath("canvas-different", "diff")));
}

}  // namespace
}  // namespace platform
