/*
 * Lays out sample widgets with a fixed-width text measurer and asks hitTest what a tap at given
 * points would do. A button yields its intent, the innermost one winning, and other points within
 * a home screen widget yield the widget's link. Points outside yield nothing, and neither do
 * accessory widgets. The expected points follow from the sizes in sampleWidget, so changing its
 * fonts, frames or spacing means working them out again.
 */
#include "platform/host/HitTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/host/LayoutEngine.h"
#include "platform/toolkit/View.h"

namespace platform {
namespace {

// A medium widget (338 × 158, content from (16, 16) to (322, 142)) with a
// row of two 20-point buttons at the top and a star button nested in a
// bigger button at the bottom trailing corner.
View sampleWidget() {
  // The Spacer stretches the row over the content width, so the buttons span x 16 to 36 and 302 to
  // 322, both at y 16 to 36.
  const View row = HStack({.spacing = 0}, {Button("SkipPreviousIntent", Image::system("backward.fill").font(Font::title3())),
                                           Spacer(),
                                           Button("SkipNextIntent", Image::system("forward.fill").font(Font::title3()))});
  // The grey square gives the outer button 40 × 40 points, from (282, 102) to (322, 142). The star
  // is centred in it at (302, 122), leaving a ring where only the outer button is hit.
  const View nested = Button("TogglePlaybackIntent",
                             ZStack({}, {ColorView(Color::gray()).frame(40, 40),
                                         Button("ToggleStarCurrentTrackIntent",
                                                Image::system("star").font(Font::system(10)))}));
  return VStack({.alignment = HorizontalAlignment::trailing, .spacing = std::nullopt}, {row, Spacer(), nested})
      .buttonStyle(PlainButtonStyle{})
      .widgetURL(*URL::fromString("myapp://now-playing"))
      .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center, ColorView(Color::black()));
}

TEST(HitTestTest, ButtonsGiveTheirIntentsAndElsewhereTheDeepLink) {
  FixedWidthTextMeasurer measurer;
  const LayoutTree tree = LayoutEngine(measurer).layoutWidget(sampleWidget(), WidgetFamily::systemMedium,
                                                              DeviceGeometry::standard().medium);
  const auto intent = [](std::string name) { return HitTestResult{HitTestResult::Kind::intent, std::move(name)}; };
  const HitTestResult link{HitTestResult::Kind::url, "myapp://now-playing"};
  struct Case {
    std::string name;
    Point point;
    std::optional<HitTestResult> expected;
  };
  // (285, 105) lies 3 points inside the outer button's corner, clear of the star; (170, 26) falls
  // in the gap between x 36 and 302; x 400 is past the width of 338.
  const std::vector<Case> cases = {
      {"leading button", {26, 26}, intent("SkipPreviousIntent")},
      {"its top-leading corner", {16, 16}, intent("SkipPreviousIntent")},
      {"trailing button", {312, 26}, intent("SkipNextIntent")},
      {"between the buttons", {170, 26}, link},
      {"the content margin", {5, 5}, link},
      {"the outer button around the star", {285, 105}, intent("TogglePlaybackIntent")},
      {"the inner star button wins", {302, 122}, intent("ToggleStarCurrentTrackIntent")},
      {"outside the widget", {400, 26}, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hitTest(tree, row.point), row.expected);
  }
}

TEST(HitTestTest, AccessoriesOpenNoLink) {
  FixedWidthTextMeasurer measurer;
  // The gauge does carry a link, so an empty result comes from the accessory family and not from a
  // missing URL.
  const View gauge = Gauge(0.25, 0, 1, Image::system("music.note"))
                         .gaugeStyle(AccessoryCircularCapacityGaugeStyle{})
                         .widgetURL(*URL::fromString("myapp://now-playing"));
  const LayoutTree tree = LayoutEngine(measurer).layoutWidget(gauge, WidgetFamily::accessoryCircular,
                                                              DeviceGeometry::standard().circular);
  for (const Point point : {Point{36, 36}, Point{1, 1}, Point{71, 71}}) {
    SCOPED_TRACE(::testing::PrintToString(point));
    EXPECT_EQ(hitTest(tree, point), std::nullopt);
  }
}

}  // namespace
}  // namespace platform
