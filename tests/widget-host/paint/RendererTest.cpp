/*
 * Lays out small hand-built views, paints them and checks the pictures by size, by single pixels
 * or as a whole. A view passes through `LayoutEngine`, which needs a text measurer, into a tree of
 * boxes, and `Renderer` paints that tree onto a canvas for one moment in time; `renderWidgetPNG`
 * does all of it in one call. Several tests lay the same view out again to learn where to sample
 * instead of fixing coordinates. The gallery tests compare a sheet made in bands on several
 * threads with the plainly painted one and allow no difference.
 */
#include "widget-host/paint/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/imaging/UIImage.h"
#include "tests/support/PngComparison.h"
#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/paint/GalleryPainter.h"
#include "widget-host/paint/GallerySheet.h"
#include "widget-host/paint/GallerySheetBands.h"
#include "widget-host/paint/WidgetPicture.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

const Date kMoment(700000000);

// Gives a tree the link and the black container background that the families have in common. A
// home screen widget shows the black, while an accessory leaves it out, which a test below relies
// on.
View widgetChrome(View content) {
  return content.widgetURL(URL::fromString("myapp://now-playing").value())
      .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                           ColorView(Color::black()));
}

// Hand-built trees shaped like each family's view.
View homeTree(bool large) {
  // `large` enlarges the artwork from 60 to 90 points and adds a divider at the end. The live bar
  // began 30 seconds before `kMoment` and ends 170 after it, so it is drawn 30 / 200 = 15% full.
  std::vector<View> rows{
      HStack({.spacing = 12}, {RoundedRectangle(12, RoundedCornerStyle::continuous)
                                   .fill(Color::gray().opacity(0.3))
                                   .overlay(Image::system("music.note")
                                                .font(Font::title2())
                                                .foregroundStyle(HierarchicalShapeStyle::secondary))
                                   .frame(large ? 90 : 60, large ? 90 : 60)
                                   .shadow(Color::black().opacity(0.3), 6, 0, 3),
                               VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                      {Text("Nothing Playing").font(Font::headline()).lineLimit(1),
                                       Text("Open Melodrift")
                                           .font(Font::subheadline())
                                           .foregroundStyle(HierarchicalShapeStyle::secondary)})}),
      ProgressView(kMoment.addingTimeInterval(-30), kMoment.addingTimeInterval(170), false)
          .tint(Color::accentColor()),
      HStack(
          {},
          {Button("TogglePlaybackIntent", Image::system("play.circle.fill").font(Font::title2())),
           Spacer(),
           Button(
               "ToggleStarCurrentTrackIntent",
               Image::system("star.fill").font(Font::footnote()).foregroundStyle(Color::yellow()))})
          .buttonStyle(PlainButtonStyle{})};
  if (large)
    rows.push_back(Divider().overlay(ColorView(Color::white().opacity(0.15)).ignoresSafeArea()));
  return widgetChrome(VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, rows))
      .foregroundStyle(Color::white());
}

View smallTree() {
  // The gradient lies under both materials, a capsule and a circle, so the small family exercises
  // blurring a backdrop that is not flat.
  return widgetChrome(ZStack(
      {}, {LinearGradient({Color::black(), Color::gray().opacity(0.4)}, UnitPoint::topLeading(),
                          UnitPoint::bottomTrailing()),
           VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                  {HStack({}, {Text("FLAC")
                                   .font(Font::system(9).weight(Font::Weight::bold))
                                   .padding(EdgeSet::horizontal, 5)
                                   .padding(EdgeSet::vertical, 2)
                                   .background(Material::ultraThin,
                                               Shape::capsule(RoundedCornerStyle::continuous))
                                   .foregroundStyle(Color::white()),
                               Spacer(),
                               Image::system("play.fill")
                                   .font(Font::caption())
                                   .frame(28, 28)
                                   .background(Material::ultraThin, Shape::circle())}),
                   Spacer(),
                   Text("A title that is long enough to wrap")
                       .font(Font::subheadline().weight(Font::Weight::bold))
                       .foregroundStyle(Color::white())
                       .lineLimit(2)})
               .padding(12)}));
}

View circularTree() {
  // A quarter full on a range from 0 to 1; the gauge test further down depends on this share.
  return Gauge(0.25, 0, 1, Image::system("music.note"))
      .gaugeStyle(AccessoryCircularCapacityGaugeStyle{});
}

View rectangularTree() {
  return VStack(
      {.alignment = HorizontalAlignment::leading, .spacing = 2},
      {HStack({.spacing = 4}, {Image::system("pause.fill").font(Font::caption2()),
                               Text("Nothing Playing").font(Font::headline()).lineLimit(1)}),
       Text("Open Melodrift")
           .font(Font::caption2())
           .foregroundStyle(HierarchicalShapeStyle::secondary)
           .lineLimit(1),
       ProgressView(0.25, 1)});
}

View inlineTree() {
  return Label(
      LocalizedStringKey::interpolated({"", " \u2022 ", ""}, {"Nothing Playing", "Open Melodrift"}),
      "music.note");
}

struct FamilyCase {
  const char* name;
  WidgetFamily family;
  View tree;
  int scale;
};

std::vector<FamilyCase> familyCases() {
  // The scales are spread over the families so that 1x, 2x and 3x are all drawn. The order counts:
  // the gallery test picks the medium family by its index, 1.
  return {{"small", WidgetFamily::systemSmall, smallTree(), 3},
          {"medium", WidgetFamily::systemMedium, homeTree(false), 2},
          {"large", WidgetFamily::systemLarge, homeTree(true), 1},
          {"circular", WidgetFamily::accessoryCircular, circularTree(), 3},
          {"rectangular", WidgetFamily::accessoryRectangular, rectangularTree(), 2},
          {"inline", WidgetFamily::accessoryInline, inlineTree(), 3}};
}

std::size_t distinctColours(const testsupport::DecodedPng& png) {
  // Colours are compared with their alpha, so the same red, green and blue at two opacities count
  // as two.
  std::set<std::array<std::uint8_t, 4>> colours(png.pixels.begin(), png.pixels.end());
  return colours.size();
}

TEST(RendererTest, EveryFamilyRendersAPictureOfItsSizeTimesScale) {
  const DeviceGeometry& device = DeviceGeometry::standard();
  for (const FamilyCase& row : familyCases()) {
    SCOPED_TRACE(row.name);
    const auto png =
        testsupport::decodePng(renderWidgetPNG(row.tree, row.family, row.scale, kMoment));
    ASSERT_TRUE(png);
    const FamilyGeometry& geometry = device.family(row.family);
    // The expected size comes from the geometry table and not from the picture's own layout, so a
    // wrongly sized canvas cannot confirm itself.
    EXPECT_EQ(png->width, static_cast<int>(geometry.widthPoints * row.scale));
    EXPECT_EQ(png->height, static_cast<int>(geometry.heightPoints * row.scale));
    EXPECT_GT(distinctColours(*png), 20u) << "blank or nearly so";
  }
}

TEST(RendererTest, HomeScreenWidgetIsBlackInsideItsCornersAndClearOutside) {
  const auto png = testsupport::decodePng(
      renderWidgetPNG(homeTree(false), WidgetFamily::systemMedium, 1, kMoment));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->at(0, 0)[3], 0);
  EXPECT_EQ(png->at(png->width - 2, png->height - 2)[3], 0);
  // Four pixels in at mid-height is past the edge but still in the 16 point margin before the
  // content, so the container's black is all there is to see.
  EXPECT_EQ(png->at(4, png->height / 2), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

TEST(RendererTest, AccessoriesShowTheWallpaperAndOneToneInsteadOfAContainer) {
  // The same chrome on an accessory: no black background, the wallpaper shows.
  const View tree = widgetChrome(Circle().frame(20, 20)).foregroundStyle(Color::yellow());
  const auto png =
      testsupport::decodePng(renderWidgetPNG(tree, WidgetFamily::accessoryCircular, 1, kMoment));
  ASSERT_TRUE(png);
  // The corner is opaque, so the wallpaper fills the whole square picture and is not cut to the
  // circle. A black container would give a sum of 0 here.
  const auto corner = png->at(2, 2);
  EXPECT_EQ(corner[3], 255);
  EXPECT_GT(corner[0] + corner[1] + corner[2], 60) << "black container background drawn";
  // Over the dark stand-in wallpaper the vibrant tone is a near white, at the yellow's
  // luminance: the yellow itself is gone (its blue would be near 0).
  const auto drawn = png->at(36, 36);
  EXPECT_GT(std::min({drawn[0], drawn[1], drawn[2]}), 180);
  // Near equal channels mean a grey tone. The yellow, drawn elsewhere as (255, 214, 10), has its
  // channels 245 apart.
  EXPECT_LT(std::max({drawn[0], drawn[1], drawn[2]}) - std::min({drawn[0], drawn[1], drawn[2]}), 24)
      << "a lock screen draws colours in one tone";
}

// Paints a view filling a medium widget's content frame and gives the canvas.
std::unique_ptr<Canvas> paintMedium(const View& tree, Date moment) {
  auto canvas = std::make_unique<Canvas>(Size{338, 158}, 1);
  // An opaque black base lets tests read opacity from a colour channel: white at 0.2 over it reads
  // 255 * 0.2 = 51. It has to be painted before the widget.
  canvas->fill(CanvasShape::rectangle(Rect{{0, 0}, {338, 158}}), RGBAColor{0, 0, 0, 1});
  PangoTextMeasurer measurer;
  const FamilyGeometry& geometry = DeviceGeometry::standard().medium;
  Renderer().paint(LayoutEngine(measurer).layoutWidget(tree, WidgetFamily::systemMedium, geometry),
                   geometry, moment, *canvas);
  return canvas;
}

TEST(RendererTest, LiveBarIsFilledUpToTheRenderMoment) {
  const Date start = kMoment;
  const View bar =
      ProgressView(start, start.addingTimeInterval(100), false).foregroundStyle(Color::white());
  // The bar lasts 100 seconds, so seconds are percent. At 50 the sample at a quarter is filled and
  // the one at three quarters is not. The last two rows are outside the range and must clamp to
  // empty and full.
  struct Row {
    const char* name;
    double secondsIn;
    bool filledAtQuarter;
    bool filledAtThreeQuarters;
  };
  for (const Row& row :
       {Row{"at 50%", 50, true, false}, Row{"at 90%", 90, true, true},
        Row{"before start", -10, false, false}, Row{"after end", 500, true, true}}) {
    SCOPED_TRACE(row.name);
    const auto canvas = paintMedium(bar, start.addingTimeInterval(row.secondsIn));
    // The bar spans the content frame (16...322) with its track at the top of the bar.
    PangoTextMeasurer measurer;
    // Laid out a second time just to find the track, which the painted canvas does not tell.
    const LayoutTree tree = LayoutEngine(measurer).layoutWidget(bar, WidgetFamily::systemMedium,
                                                                DeviceGeometry::standard().medium);
    const Rect track = tree.root.track.value_or(tree.root.frame);
    const int y = static_cast<int>(track.minY() + track.size.height / 2);
    auto isAccent = [&](double share) {
      const auto p = canvas->pixel(static_cast<int>(track.minX() + track.size.width * share), y);
      // The fill is the blue accent colour although the foreground is white. The bare track is
      // faint white over black, too dark in its blue channel to pass.
      return p[2] > 200 && p[0] < 60;
    };
    EXPECT_EQ(isAccent(0.25), row.filledAtQuarter);
    EXPECT_EQ(isAccent(0.75), row.filledAtThreeQuarters);
  }
  // Fractions are cut off, not rounded: 65.9 seconds is 1:05. From an hour on the minutes take two
  // digits, 3725 = 3600 + 2 * 60 + 5 giving 1:02:05. Negative and undefined times fall back to
  // zero.
  EXPECT_EQ(formatProgressTime(0), "0:00");
  EXPECT_EQ(formatProgressTime(65.9), "1:05");
  EXPECT_EQ(formatProgressTime(3725), "1:02:05");
  EXPECT_EQ(formatProgressTime(-3), "0:00");
  EXPECT_EQ(formatProgressTime(std::nan("")), "0:00");
}

TEST(RendererTest, StaticBarTakesTheTintAndHierarchicalLevelsTakeTheForeground) {
  const View tree =
      VStack({}, {ProgressView(0.5, 1).tint(Color::yellow()).frame(300, 4),
                  Circle().foregroundStyle(HierarchicalShapeStyle::secondary).frame(40, 40)})
          .foregroundStyle(Color::white());
  const auto canvas = paintMedium(tree, kMoment);
  PangoTextMeasurer measurer;
  const LayoutTree laidOut = LayoutEngine(measurer).layoutWidget(tree, WidgetFamily::systemMedium,
                                                                 DeviceGeometry::standard().medium);
  // The 300 point bar is centred in the widget, so it starts at 19. Half of it is filled, up to
  // 169: the sample at 19 + 75 = 94 is in the fill and the one at 19 + 225 = 244 in the track.
  const double left = (338 - 300) / 2.0;
  // The bar is the first row of the stack and 4 points high, so 2 below the top is its middle.
  const double barY = laidOut.root.frame.minY() + 2;
  const auto filled = canvas->pixel(static_cast<int>(left + 75), static_cast<int>(barY));
  const auto track = canvas->pixel(static_cast<int>(left + 225), static_cast<int>(barY));
  EXPECT_EQ(filled, (std::array<std::uint8_t, 4>{255, 214, 10, 255}));
  EXPECT_NEAR(track[0], 255 * 0.2, 3);  // white at 0.2 over black
  // The circle is the last row and 40 points high, so its centre is 20 above the bottom of the
  // stack.
  const auto circle = canvas->pixel(169, static_cast<int>(laidOut.root.frame.maxY() - 20));
  EXPECT_NEAR(circle[0], 255 * 0.6, 3);  // hierarchical secondary of white
}

TEST(RendererTest, TheProgressFillIsACapsule) {
  const View bar = ProgressView(0.5, 1).tint(Color::yellow()).foregroundStyle(Color::white());
  PangoTextMeasurer measurer;
  // Laid out alone with 100 points of width and its natural height, so points along the bar are
  // percent. The tree and the geometry are then made by hand to match the bar's own size.
  const LayoutBox laidOut = LayoutEngine(measurer).layout(bar, ProposedSize{100.0, std::nullopt});
  Canvas canvas(laidOut.frame.size, 3);
  Renderer().paint(LayoutTree{.widgetSize = laidOut.frame.size, .root = laidOut},
                   FamilyGeometry{laidOut.frame.size.width, laidOut.frame.size.height, 0, 0, false},
                   kMoment, canvas);
  // The fill ends at 50 pt (pixel 150) in a round end: full across the middle row
  // just before its end, the track alone in the corner above.
  const int end = 150;
  // Half the track's height in device pixels at 3x. No backdrop is painted, so the alpha tells the
  // opaque fill from the faint track.
  const int middle = static_cast<int>(kProgressTrackHeight * 3 / 2);
  EXPECT_GT(canvas.pixel(end - 2, middle)[3], 200);
  EXPECT_LT(canvas.pixel(end - 2, 0)[3], 128);
  EXPECT_GT(canvas.pixel(2, middle)[3], 200);
  // Pixel (1, 0) lies in the rounded-off corner at the start of the bar, so that end has to be
  // round as well.
  EXPECT_LT(canvas.pixel(1, 0)[3], 128);
}

TEST(RendererTest, RightToLeftBarsFillFromTheRightAndGradientsMirror) {
  const View tree = VStack({}, {ProgressView(0.25, 1).tint(Color::yellow()),
                                LinearGradient({Color::white(), Color::black()},
                                               UnitPoint::leading(), UnitPoint::trailing())
                                    .frame(300, 20)})
                        .foregroundStyle(Color::white());
  PangoTextMeasurer measurer;
  const FamilyGeometry& geometry = DeviceGeometry::standard().medium;
  const LayoutTree laidOut = LayoutEngine(measurer).layoutWidget(
      tree, WidgetFamily::systemMedium, geometry, LayoutDirection::rightToLeft);
  Canvas canvas(Size{geometry.widthPoints, geometry.heightPoints}, 1);
  Renderer().paint(laidOut, geometry, kMoment, canvas);
  // The children keep the order in which the stack was given them: the bar first, the gradient
  // second.
  const LayoutBox& bar = laidOut.root.children.at(0);
  const Rect track = bar.track.value_or(bar.frame);
  const int barY = static_cast<int>(track.minY() + 2);
  // A quarter is filled, starting at the right, so 20 points in from the right edge is inside the
  // fill. Filled from the left instead, this sample would show the bare track and the next one the
  // fill.
  EXPECT_EQ(canvas.pixel(static_cast<int>(track.maxX() - 20), barY),
            (std::array<std::uint8_t, 4>{255, 214, 10, 255}));
  EXPECT_LT(canvas.pixel(static_cast<int>(track.minX() + 20), barY)[3], 128);  // the track alone
  // Leading is on the right: the white end of the gradient is there.
  const Rect gradient = laidOut.root.children.at(1).frame;
  const int gradientY = static_cast<int>(gradient.minY() + 10);
  // Three points in from the end of a 300 point gradient is about 1% of the way, so white has
  // dropped by only a few steps and 240 leaves room for that.
  EXPECT_GT(canvas.pixel(static_cast<int>(gradient.maxX() - 3), gradientY)[0], 240);
  EXPECT_LT(canvas.pixel(static_cast<int>(gradient.minX() + 3), gradientY)[0], 15);
}

TEST(RendererTest, CapacityGaugeFillsClockwiseFromTheTop) {
  const View tree = circularTree().foregroundStyle(Color::white());
  Canvas canvas(Size{72, 72}, 1);
  canvas.fill(CanvasShape::rectangle(Rect{{0, 0}, {72, 72}}), RGBAColor{0, 0, 0, 1});
  PangoTextMeasurer measurer;
  const FamilyGeometry& geometry = DeviceGeometry::standard().circular;
  Renderer().paint(
      LayoutEngine(measurer).layoutWidget(tree, WidgetFamily::accessoryCircular, geometry),
      geometry, kMoment, canvas);
  // The ring runs about 3 pt in from the edge: right of the top is filled, left is only the track.
  const int ring = 3;
  // Pixel (69, 30) lies a little above the middle of the right side, about 81 degrees clockwise
  // from the top, just short of the 90 degrees that a quarter fills.
  EXPECT_GT(canvas.pixel(72 - ring, 30)[0], 200);  // 0.25: the top-right quarter
  // The middle of the left side is at about 270 degrees, far past the fill. The two bounds
  // together ask for a faint track: neither filled nor missing.
  EXPECT_LT(canvas.pixel(ring, 36)[0], 80);
  EXPECT_GT(canvas.pixel(ring, 36)[0], 20);
  // The ring stays inside its frame: the outermost pixels are untouched, filled side or not.
  for (const auto& [x, y] :
       {std::pair{36, 0}, std::pair{71, 36}, std::pair{36, 71}, std::pair{0, 36}}) {
    EXPECT_LT(canvas.pixel(x, y)[0], 8) << x << "," << y;
  }
}

TEST(RendererTest, ADividerCoversWholePixelRows) {
  // Centred in the medium widget's content, the 1 pt divider's frame starts at y 78.5.
  for (const auto& [name, divider] :
       {std::pair{"a divider", Divider()},
        std::pair{"a divider under a colour, as in the large view",
                  Divider().overlay(ColorView(Color::white().opacity(0.15)).ignoresSafeArea())}}) {
    SCOPED_TRACE(name);
    const auto canvas = paintMedium(divider.foregroundStyle(Color::white()), kMoment);
    std::vector<int> inkedRows;
    // Drawn where its frame is, the line would reach from 78.5 to 79.5 and half cover rows 78 and
    // 79. These twenty rows take in both, so two faint rows would be noticed.
    for (int y = 70; y < 90; ++y) {
      const int red = canvas->pixel(169, y)[0];
      if (red > 0) inkedRows.push_back(y);
      // Full strength or nothing: no row is half covered.
      EXPECT_TRUE(red == 0 || red > 40) << y << ": " << red;
    }
    // Exactly one row: two would mean a line that was widened or smeared, none a line that was
    // lost.
    EXPECT_EQ(inkedRows.size(), 1u);
  }
}

// The ink box, in points, of what a canvas holds between two columns (in points).
Rect inkBetween(const Canvas& canvas, double fromX, double toX) {
  // The columns are given in points and turned into device pixels, and the result is turned back,
  // so callers can compare it with layout frames at any scale. `toX` must not pass the canvas's
  // right edge.
  const int scale = canvas.scale();
  // The bounds start inside out, so the first inked pixel sets all of them, and a `maxX` still
  // below 0 means that nothing was found.
  int minX = canvas.pixelWidth(), minY = canvas.pixelHeight(), maxX = -1, maxY = -1;
  for (int y = 0; y < canvas.pixelHeight(); ++y) {
    for (int x = static_cast<int>(fromX * scale); x < static_cast<int>(toX * scale); ++x) {
      // Pixels less than half covered are left out, which keeps soft edges from widening the box.
      if (canvas.pixel(x, y)[3] < 128) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < 0) return {};
  // The largest indices are themselves inked, hence the + 1. At 3x, ink in columns 3 to 5 starts
  // at 1 point and is (5 - 3 + 1) / 3 = 1 point wide.
  return Rect{
      {static_cast<double>(minX) / scale, static_cast<double>(minY) / scale},
      {static_cast<double>(maxX - minX + 1) / scale, static_cast<double>(maxY - minY + 1) / scale}};
}

TEST(RendererTest, SymbolsDrawAtTheirOpticalSizeCentredOnTheCapHeight) {
  struct Row {
    const char* symbol;
    Font font;
    double inkHeight;  // the platform's, in points
  };
  for (const Row& row :
       {Row{"play.circle.fill", Font::system(40), 40}, Row{"pause.circle.fill", Font::title2(), 22},
        Row{"star.fill", Font::callout(), 0.92 * 16},
        Row{"forward.fill", Font::title3(), 0.6 * 20}}) {
    SCOPED_TRACE(row.symbol);
    // A capital beside the symbol, as in a label: both centred in the row.
    const View tree =
        HStack({}, {Text("H").font(row.font), Image::system(row.symbol).font(row.font)});
    PangoTextMeasurer measurer;
    // With no size proposed the row takes its natural size, and the canvas is made to fit it
    // exactly.
    const LayoutBox laidOut = LayoutEngine(measurer).layout(tree, ProposedSize::unspecified());
    Canvas canvas(laidOut.frame.size, 3);
    Renderer().paint(
        LayoutTree{.widgetSize = laidOut.frame.size, .root = laidOut},
        FamilyGeometry{laidOut.frame.size.width, laidOut.frame.size.height, 0, 0, false}, kMoment,
        canvas);
    const Rect& text = laidOut.children.at(0).frame;
    // The text's right edge divides the picture: ink before it belongs to the capital, ink after
    // it to the symbol.
    const Rect capital = inkBetween(canvas, text.minX(), text.maxX());
    const Rect symbol = inkBetween(canvas, text.maxX(), laidOut.frame.maxX());
    EXPECT_NEAR(symbol.size.height, row.inkHeight, 1);
    // The centres of the inked areas are compared, not those of the frames, because frames may
    // hold empty space above or below the glyph.
    EXPECT_NEAR(symbol.minY() + symbol.size.height / 2, capital.minY() + capital.size.height / 2,
                0.5);
  }
}

TEST(RendererTest, BitmapImagesCoverTheirFrame) {
  // Red left half, blue right half, drawn 2:1 filling a square: the middle shows, cut to the frame.
  std::vector<std::uint8_t> row{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  std::vector<std::uint8_t> rgba = row;
  // The second row repeats the first, making the 4 by 2 pixel picture.
  rgba.insert(rgba.end(), row.begin(), row.end());
  const View tree = Image::bitmap(UIImage(4, 2, rgba))
                        .resizable()
                        .aspectRatio(std::nullopt, ContentMode::fill)
                        .frame(100, 100);
  const auto canvas = paintMedium(tree, kMoment);
  // Filling 100 by 100 scales the picture to 200 by 100 and cuts 50 off either side. The change
  // from red to blue stays at the widget's middle, x 169, and 25 to either side is well inside one
  // colour.
  EXPECT_GT(canvas->pixel(169 - 25, 79)[0], 200);
  EXPECT_GT(canvas->pixel(169 + 25, 79)[2], 200);
}

TEST(RendererTest, AMissingSymbolIsDrawnAsThePlaceholderAndReportedOnce) {
  std::vector<std::string> reports;
  // The callback writes into `reports`, which is declared first so that it outlives the table.
  SymbolTable symbols([&reports](std::string_view name) { reports.emplace_back(name); });
  const View tree = HStack({}, {Image::system("heart.fill"), Image::system("heart.fill")})
                        .foregroundStyle(Color::white());
  Canvas canvas(Size{338, 158}, 1);
  PangoTextMeasurer measurer;
  const FamilyGeometry& geometry = DeviceGeometry::standard().medium;
  Renderer(symbols).paint(
      LayoutEngine(measurer).layoutWidget(tree, WidgetFamily::systemMedium, geometry), geometry,
      kMoment, canvas);
  // The tree shows the missing symbol twice, so a report for each drawing would give two entries.
  EXPECT_EQ(reports, std::vector<std::string>{"heart.fill"});
  int inked = 0;
  // The two placeholders sit side by side around the middle of the widget, (169, 79), so a stretch
  // of that row crosses them.
  for (int x = 140; x < 200; ++x) inked += canvas.pixel(x, 79)[3] > 128;
  EXPECT_GT(inked, 4) << "the placeholder is visible";
}

TEST(RendererTest, RenderingIsRepeatableAndTheGallerySheetHoldsEverything) {
  const View tree = homeTree(true);
  // Both arguments are rendered from scratch, so equal pictures show that nothing depends on a
  // previous rendering.
  EXPECT_TRUE(testsupport::pngsMatch(renderWidgetPNG(tree, WidgetFamily::systemLarge, 1, kMoment),
                                     renderWidgetPNG(tree, WidgetFamily::systemLarge, 1, kMoment),
                                     0, "large-repeat"));
  GalleryContent content;
  std::vector<FamilyGeometry> shown;
  for (const FamilyCase& row : familyCases()) {
    content.widgets.emplace_back(row.family, row.tree);
    shown.push_back(DeviceGeometry::standard().family(row.family));
  }
  content.controls = {
      {"PlayPauseControl", Label(LocalizedStringKey("Play / Pause"), "playpause.fill")},
      {"SkipNextControl", Label(LocalizedStringKey("Next Track"), "forward.fill")},
      {"ShuffleControl", Label(LocalizedStringKey("Shuffle"), "shuffle")}};
  const platform::Data sheet = renderGalleryPNG(content, 1, kMoment);
  const auto png = testsupport::decodePng(sheet);
  ASSERT_TRUE(png);
  EXPECT_GE(png->width, 338 + 158);
  EXPECT_GE(png->height, 354 + 158);
  // The size known before the widgets are laid out is the sheet's, whatever their order.
  std::reverse(shown.begin(), shown.end());
  const Size expected = planGallerySheet(shown, content.controls.size()).size;
  // A sheet of fractional size is rounded up to whole pixels, so its last partly covered column
  // and row are kept.
  EXPECT_EQ(png->width, static_cast<int>(std::ceil(expected.width)));
  EXPECT_EQ(png->height, static_cast<int>(std::ceil(expected.height)));
  EXPECT_GT(distinctColours(*png), 200u);
  testsupport::writeBytes(testsupport::pictureOutputPath("gallery", "sheet"), sheet);
  // A sheet over a kept wallpaper, painted or copied, paints the same picture.
  CanvasCache wallpaper;
  // Both rounds share one cache: the first finds it empty, the second finds the wallpaper the
  // first one left.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(testsupport::pngsMatch(renderGalleryPNG(content, 1, kMoment, wallpaper), sheet, 0,
                                       "gallery-kept-wallpaper"))
        << "round " << round;
  }
}

// The painter of a new process's gallery paints each widget onto its window
// of the sheet on its own thread as it is laid out, then makes the sheet in
// bands on several threads: its pixels are the plain sheet's, at every scale,
// in both directions and every mode, with a family shown twice, and when the
// widgets laid out are not the ones it was told of.
TEST(RendererTest, AGalleryPaintedInBandsIsThePlainOne) {
  struct Case {
    const char* name;
    int scale;
    LayoutDirection direction;
    std::optional<RenderingMode> mode;  // of every widget
    bool toldOtherWidgets;
  };
  const Case cases[] = {
      {"1x", 1, LayoutDirection::leftToRight, std::nullopt, false},
      {"2x-right-to-left", 2, LayoutDirection::rightToLeft, std::nullopt, false},
      {"3x", 3, LayoutDirection::leftToRight, std::nullopt, false},
      {"3x-tinted", 3, LayoutDirection::leftToRight, RenderingMode::tinted, false},
      {"2x-vibrant", 2, LayoutDirection::leftToRight, RenderingMode::vibrant, false},
      {"1x-full-colour-told-others", 1, LayoutDirection::rightToLeft, RenderingMode::fullColor,
       true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    GalleryContent content;
    std::vector<FamilyGeometry> shown;
    std::vector<FamilyCase> families = familyCases();
    // A family twice, as `--also` shows one in another language or mode.
    families.push_back(families[1]);
    for (const FamilyCase& family : families) {
      content.widgets.emplace_back(family.family, family.tree, DeviceGeometry::standard(),
                                   row.direction);
      content.widgetModes.push_back(row.mode);
      shown.push_back(DeviceGeometry::standard().family(family.family));
    }
    content.controls = {
        {"PlayPauseControl", Label(LocalizedStringKey("Play / Pause"), "playpause.fill")},
        {"SkipNextControl", Label(LocalizedStringKey("Next Track"), "forward.fill")}};
    const Data plain = renderGalleryPNG(content, row.scale, kMoment);
    // The swap puts the medium geometry first and the small one last, so the painter's
    // preparations for those two places are for the wrong widgets. The picture must still come out
    // right.
    if (row.toldOtherWidgets) std::swap(shown.front(), shown.back());
    GalleryPainter painter(shown, content.controls, row.scale, kMoment, DeviceGeometry::standard());
    // Handed over in the sheet's order, with the same mode that `content.widgetModes` holds for
    // the plain sheet.
    for (const WidgetRenderTree& tree : content.widgets) painter.laidOut(tree, row.mode);
    EXPECT_TRUE(testsupport::pngsMatch(painter.picture(content), plain, 0,
                                       std::string("gallery-bands-") + row.name));
    // The bands draw the captions themselves where a caption would come near
    // an item, and take the windows as they come.
    const GallerySheetPlan plan = planGallerySheet(content);
    // Captions could be prepared as windows for this sheet. The bands further down are passed none
    // all the same, so that their own drawing of the captions is tested too.
    ASSERT_TRUE(galleryCaptionWindows(content, plan, row.scale).has_value());
    // The windows put from last to first, on another thread, while the bands wait for them.
    GallerySheetWindows windows(plan.slots.size());
    // Declared after everything it refers to, so its destructor, which joins the thread, runs
    // before `windows` and `plan` go away.
    std::jthread painting([&] {
      // Counts down from the last slot to 0: the index is tested before it is lowered, so the
      // unsigned value does not wrap inside the loop.
      for (std::size_t i = plan.slots.size(); i-- > 0;) {
        windows.put(i, paintGalleryItemWindow(plan, plan.slots[i], row.scale, [&](Canvas& canvas) {
                      paintGalleryItem(canvas, content, plan.slots[i].item, kMoment);
                    }));
      }
    });
    EXPECT_TRUE(testsupport::pngsMatch(
        encodeGallerySheetInBands(content, plan, windows, std::nullopt, row.scale), plain, 0,
        std::string("gallery-bands-captions-") + row.name));
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A symbol alone, centred on a circular accessory, laid out in a direction.
std::unique_ptr<Canvas> paintSymbol(const char* name, LayoutDirection direction) {
  const FamilyGeometry& geometry = DeviceGeometry::standard().circular;
  auto canvas = std::make_unique<Canvas>(Size{geometry.widthPoints, geometry.heightPoints}, 2);
  PangoTextMeasurer measurer;
  const View tree = Image::system(name).font(Font::title());
  // Painted in full colour on a canvas without a wallpaper, so that the alpha shows the symbol and
  // nothing else.
  Renderer().paint(LayoutEngine(measurer).layoutWidget(tree, WidgetFamily::accessoryCircular,
                                                       geometry, direction),
                   geometry, kMoment, *canvas, ModeColors::fullColor());
  return canvas;
}

// How many pixels differ between `a` and `b`, or between `a` and `b` mirrored.
int differingPixels(const Canvas& a, const Canvas& b, bool mirrored) {
  // Both canvases must have the same size, as `b` is read at coordinates taken from `a`.
  int differing = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      const auto left = a.pixel(x, y);
      // Mirroring reads `b` from its far side: in a canvas 144 pixels wide, column 0 is compared
      // with column 143.
      const auto right = b.pixel(mirrored ? b.pixelWidth() - 1 - x : x, y);
      // Differences of up to 40 in alpha are taken for anti-aliasing, which need not be symmetric
      // in a mirrored glyph.
      if (std::abs(left[3] - right[3]) > 40) ++differing;
    }
  }
  return differing;
}

TEST(RendererTest, RightToLeftATextDirectionSymbolIsMirroredAndAMediaSymbolIsNot) {
  const auto listLeft = paintSymbol("list.bullet", LayoutDirection::leftToRight);
  const auto listRight = paintSymbol("list.bullet", LayoutDirection::rightToLeft);
  // Two checks are needed: this one shows that the picture changed at all, the next that the
  // change is a mirroring and not a shift or another glyph.
  EXPECT_GT(differingPixels(*listLeft, *listRight, false), 50) << "the bullets changed sides";
  EXPECT_LT(differingPixels(*listLeft, *listRight, true), 10) << "as in a mirror";
  const auto playLeft = paintSymbol("play.fill", LayoutDirection::leftToRight);
  const auto playRight = paintSymbol("play.fill", LayoutDirection::rightToLeft);
  // The triangle is lopsided, so had it been mirrored, this direct comparison would find many
  // differing pixels.
  EXPECT_LT(differingPixels(*playLeft, *playRight, false), 10) << "play points the same way";
}

}  // namespace
}  // namespace platform
