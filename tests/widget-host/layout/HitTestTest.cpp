/*
 * Checks what a tap at a given point of a laid-out widget yields: a button's intent, the widget's
 * deep link or nothing. Each test lays a view out into a LayoutTree and passes points to hitTest;
 * one also compares the rectangles from buttonTargets. Two views are built by hand with sizes
 * simple enough to work the expected points out on paper. The last test decodes archived trees
 * from disk and takes its points from the button frames that collectButtons finds.
 */
#include "widget-host/layout/HitTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/toolkit/View.h"
#include "platform/toolkit/ViewArchive.h"
#include "tests/support/TestSupport.h"
#include "widget-host/layout/LayoutEngine.h"

namespace platform {
namespace {

// A medium widget (338 × 158, content from (16, 16) to (322, 142)) with a
// row of two 20-point buttons at the top and a star button nested in a
// bigger button at the bottom trailing corner.
View sampleWidget() {
  // The spacer pushes the buttons to the content's edges, so they span x 16 to 36 and 302 to 322,
  // both from y 16 to 36.
  const View row = HStack(
      {.spacing = 0},
      {Button("SkipPreviousIntent", Image::system("backward.fill").font(Font::title3())), Spacer(),
       Button("SkipNextIntent", Image::system("forward.fill").font(Font::title3()))});
  // The 40-point square ends at the content's corner (322, 142) and so starts at (282, 102); the
  // star is centred in it at (302, 122).
  const View nested = Button("TogglePlaybackIntent",
                             ZStack({}, {ColorView(Color::gray()).frame(40, 40),
                                         Button("ToggleStarCurrentTrackIntent",
                                                Image::system("star").font(Font::system(10)))}));
  return VStack({.alignment = HorizontalAlignment::trailing, .spacing = std::nullopt},
                {row, Spacer(), nested})
      .buttonStyle(PlainButtonStyle{})
      .widgetURL(*URL::fromString("myapp://now-playing"))
      .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                           ColorView(Color::black()));
}

TEST(HitTestTest, ButtonsGiveTheirIntentsAndElsewhereTheDeepLink) {
  FixedWidthTextMeasurer measurer;
  const LayoutTree tree = LayoutEngine(measurer).layoutWidget(
      sampleWidget(), WidgetFamily::systemMedium, DeviceGeometry::standard().medium);
  const auto intent = [](std::string name) {
    return HitTestResult{HitTestResult::Kind::intent, std::move(name)};
  };
  const HitTestResult link{HitTestResult::Kind::url, "myapp://now-playing"};
  struct Case {
    std::string name;
    Point point;
    // Empty means that the tap hits nothing, not even the deep link: x 400 lies beyond the
    // widget's width of 338.
    std::optional<HitTestResult> expected;
  };
  // A 20-point button grown to 44 points gains 12 on each side, so the leading one reaches from 16
  // back to 4: (13, 13) hits it and (2, 2) falls through to the link. A 44-point target round the
  // star would start at x 280 and cover (285, 105), yet the outer button is expected there, so the
  // star's growth must not take over its parent's area.
  const std::vector<Case> cases = {
      {"leading button", {26, 26}, intent("SkipPreviousIntent")},
      {"its top-leading corner", {16, 16}, intent("SkipPreviousIntent")},
      {"trailing button", {312, 26}, intent("SkipNextIntent")},
      {"between the buttons", {170, 26}, link},
      {"the margin beside the leading button: its enlarged target",
       {13, 13},
       intent("SkipPreviousIntent")},
      {"the content margin", {2, 2}, link},
      {"the outer button around the star", {285, 105}, intent("TogglePlaybackIntent")},
      {"the inner star button wins", {302, 122}, intent("ToggleStarCurrentTrackIntent")},
      {"outside the widget", {400, 26}, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hitTest(tree, row.point), row.expected);
  }
}

// Three 16-point buttons 8 points apart, in the middle of a medium widget.
View crowdedRow() {
  const auto button = [](const char* intent) {
    return Button(intent, ColorView(Color::gray()).frame(16, 16));
  };
  return HStack({.spacing = 8}, {button("SkipPreviousIntent"), button("TogglePlaybackIntent"),
                                 button("SkipNextIntent")})
      .buttonStyle(PlainButtonStyle{})
      .widgetURL(*URL::fromString("myapp://now-playing"))
      .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                           ColorView(Color::black()));
}

// The row is 3 * 16 + 2 * 8 = 64 points wide and centred in 338, so the frames start at x 137, 161
// and 185, with y from 71 to 87. Growing 16 points to 44 adds 14 on each side, but between
// neighbours only 4 are available. The middle target is therefore 24 points wide, from 157 to 181,
// while the outer ones reach out to 123 and 215.
TEST(HitTestTest, SmallButtonsGrowTowardsTheMinimumTargetWithoutTakingFromEachOther) {
  FixedWidthTextMeasurer measurer;
  const LayoutTree tree = LayoutEngine(measurer).layoutWidget(
      crowdedRow(), WidgetFamily::systemMedium, DeviceGeometry::standard().medium);
  const auto targets = buttonTargets(tree);
  // Fatal, because the checks below index the second target and use the first and last.
  ASSERT_EQ(targets.size(), 3u);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i].intent);
    // Full height, since nothing lies above or below.
    EXPECT_DOUBLE_EQ(targets[i].target.size.height, kMinimumTargetPoints);
    if (i + 1 < targets.size()) {
      // Neighbours meet halfway across the 8-point gap.
      EXPECT_DOUBLE_EQ(targets[i].target.maxX(), targets[i].frame.maxX() + 4);
      EXPECT_DOUBLE_EQ(targets[i + 1].target.minX(), targets[i].target.maxX());
    }
  }
  // The outer ones grow outwards to the full 44 points' worth of room.
  EXPECT_DOUBLE_EQ(targets.front().target.minX(), targets.front().frame.minX() - 14);
  EXPECT_DOUBLE_EQ(targets.back().target.maxX(), targets.back().frame.maxX() + 14);

  const Rect middle = targets[1].frame;
  // Ten points above the frames is y 61, outside every button but inside the targets, which start
  // at 57. The taps below can therefore only succeed through the enlarged areas.
  const double y = middle.minY() - 10;
  struct Case {
    const char* name;
    Point point;
    std::string intent;
  };
  // The first two targets meet at x 157, four points left of the middle frame: 156.5 belongs to
  // the previous button and 157.5 to the middle one. The last target ends at 215, so 214 still
  // hits it.
  const std::vector<Case> cases = {
      {"above the middle button", {middle.minX() + 8, y}, "TogglePlaybackIntent"},
      {"just left of the gap's middle", {middle.minX() - 4.5, y}, "SkipPreviousIntent"},
      {"just right of it", {middle.minX() - 3.5, y}, "TogglePlaybackIntent"},
      {"beyond the last button", {targets.back().frame.maxX() + 13, y}, "SkipNextIntent"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hitTest(tree, row.point), (HitTestResult{HitTestResult::Kind::intent, row.intent}));
  }
  // One point past the last target's edge, at x 216, the tap belongs to the widget's link again.
  EXPECT_EQ(hitTest(tree, Point{targets.back().frame.maxX() + 15, y}),
            (HitTestResult{HitTestResult::Kind::url, "myapp://now-playing"}));
}

// The gauge carries a widgetURL like the other views, yet in this family a tap is expected to give
// no result, near the corners as well as further in.
TEST(HitTestTest, AccessoriesOpenNoLink) {
  FixedWidthTextMeasurer measurer;
  const View gauge = Gauge(0.25, 0, 1, Image::system("music.note"))
                         .gaugeStyle(AccessoryCircularCapacityGaugeStyle{})
                         .widgetURL(*URL::fromString("myapp://now-playing"));
  const LayoutTree tree = LayoutEngine(measurer).layoutWidget(
      gauge, WidgetFamily::accessoryCircular, DeviceGeometry::standard().circular);
  for (const Point point : {Point{36, 36}, Point{1, 1}, Point{71, 71}}) {
    SCOPED_TRACE(::testing::PrintToString(point));
    EXPECT_EQ(hitTest(tree, point), std::nullopt);
  }
}

// Gathers button boxes depth first, a parent before its children, so a nested button follows the
// one around it. Only boxes on the content layer count, but the children of other boxes are still
// searched. The pointers refer into the tree, which must outlive them and stay unchanged.
void collectButtons(const LayoutBox& box, std::vector<const LayoutBox*>& buttons) {
  if (box.layer == LayoutBox::Layer::content && box.as<primitive::Button>())
    buttons.push_back(&box);
  for (const auto& child : box.children) collectButtons(child, buttons);
}

// The extension's own trees, read in the archive form the host receives.
TEST(HitTestTest, ArchivedWidgetViewsAnswerTapsOnEveryButton) {
  struct Case {
    std::string name;
    std::string archive;
    WidgetFamily family;
    // Listed in the order collectButtons visits the tree, since the two are compared index by
    // index.
    std::vector<std::string> intents;
  };
  const std::vector<Case> cases = {
      {"small", "small-badge.json", WidgetFamily::systemSmall, {"TogglePlaybackIntent"}},
      {"medium",
       "medium-playing-starred-badge.json",
       WidgetFamily::systemMedium,
       {"SkipPreviousIntent", "TogglePlaybackIntent", "SkipNextIntent",
        "ToggleStarCurrentTrackIntent"}},
      {"large",
       "large-queue-five.json",
       WidgetFamily::systemLarge,
       {"ToggleShuffleIntent", "SkipPreviousIntent", "TogglePlaybackIntent", "SkipNextIntent",
        "ToggleStarCurrentTrackIntent"}},
  };
  FixedWidthTextMeasurer measurer;
  const LayoutEngine engine(measurer);
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string path =
        testsupport::sourceDirectory() + "/tests/extension/expected/" + row.archive;
    std::string text;
    try {
      text = testsupport::readFile(path);
    } catch (const std::exception&) {
      // GTEST_SKIP returns from the test body, so one absent archive also ends the cases after it.
      GTEST_SKIP() << "the extension's archived trees are absent: " << path;
    }
    const ViewArchiveResult decoded = decodeViewArchiveText(text);
    // Has to stop the test here, as the view is dereferenced on the next line.
    ASSERT_TRUE(decoded.view) << decoded.error;
    const LayoutTree tree = engine.layoutWidget(*decoded.view, row.family,
                                                DeviceGeometry::standard().family(row.family));

    std::vector<const LayoutBox*> buttons;
    collectButtons(tree.root, buttons);
    // Equal sizes are required before the loop, which uses one index for both lists.
    ASSERT_EQ(buttons.size(), row.intents.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const Rect& frame = buttons[i]->frame;
      EXPECT_GT(frame.size.width, 0);
      // The tiny allowance absorbs floating-point rounding for buttons flush with the content's
      // edge; only the horizontal bounds are checked.
      EXPECT_GE(frame.minX(), tree.contentFrame.minX() - 1e-9);
      EXPECT_LE(frame.maxX(), tree.contentFrame.maxX() + 1e-9);
      // The centre must answer with the button's own intent, so this also fails if a nested button
      // or a neighbour's enlarged target covers that point.
      const Point centre{frame.minX() + frame.size.width / 2, frame.minY() + frame.size.height / 2};
      EXPECT_EQ(hitTest(tree, centre),
                (HitTestResult{HitTestResult::Kind::intent, row.intents[i]}));
    }
    // The content margin holds no button: a tap there opens the deep link.
    EXPECT_EQ(hitTest(tree, Point{2, 2}),
              (HitTestResult{HitTestResult::Kind::url, "myapp://now-playing"}));
  }
}

}  // namespace
}  // namespace platform
