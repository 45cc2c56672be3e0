/*
 * Lays out small view trees and compares the frames that come back with values that can be worked
 * out by hand. The layout tests share a fixture whose measurer gives characters a fixed width, so
 * a changed number points to a layout rule and not to a font; the one Pango test measures real
 * fonts and therefore checks mostly ranges. The table-driven tests lay out each row's view under a
 * proposal and compare the results, while the widget tests go through layoutWidget, which also
 * takes the family and its geometry. Frames are in the coordinates of the whole tree, not of the
 * parent box.
 */
#include "widget-host/layout/LayoutEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <pango/pangocairo.h>

#include "platform/foundation/URL.h"
#include "platform/imaging/UIImage.h"
#include "platform/toolkit/View.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

// The fixed-width measurer at 10 pt: 6 pt per character, lines 12 pt high.
const Font kTenPoint = Font::system(10);

std::string repeated(const std::string& piece, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += piece;
  return result;
}

// A colour takes whatever size it is offered, so the frame around it alone decides the size. A box
// therefore measures width × height under each proposal used here and serves as the inflexible
// child in the stack tests.
View box(double width, double height) { return ColorView(Color::gray()).frame(width, height); }

// The font sits on the symbol itself and decides the button's size: as wide as the point size and
// 1.2 times as high, so title2 gives 22 × 26.4.
View symbolButton(const std::string& intent, const Font& font) {
  return Button(intent, Image::system("star").font(font));
}

// Takes direct children only, in the order of the box's list. Comparing the whole vector checks
// count, order and geometry at once, and a missing child fails the comparison instead of being
// indexed out of bounds.
std::vector<Rect> childFrames(const LayoutBox& box) {
  std::vector<Rect> frames;
  for (const auto& child : box.children) frames.push_back(child.frame);
  return frames;
}

class LayoutEngineTest : public ::testing::Test {
 protected:
  // Must stay declared before engine_, which is constructed from it: members are initialised in
  // declaration order and destroyed in reverse.
  FixedWidthTextMeasurer measurer_;
  LayoutEngine engine_{measurer_};
};

struct StackCase {
  std::string name;
  View stack;
  ProposedSize proposal;
  Size expectedSize;
  // One frame per laid-out child in declared order. Spacers count as children too, and the
  // elements of a ForEach appear one by one, without a box for the ForEach itself.
  std::vector<Rect> expectedChildren;
};

TEST_F(LayoutEngineTest, StacksPlaceFixedViewsAndSpacers) {
  // The first row adds up as 10 + 8 + 20 + 8 + 10 = 56, and its small boxes sit at y = (30 - 10) /
  // 2 = 10. In the second the spacer gets 200 - 20 - 30 - 2 × 8 = 134. A spacer has no extent
  // across the stack, so centring puts it on the middle line, here y = 15. With no width proposed,
  // the spacer shrinks to 0 but keeps the spacing on both sides: 10 + 8 + 0 + 8 + 10 = 36.
  const std::vector<StackCase> cases = {
      {"default spacing between fixed views",
       HStack({}, {box(10, 10), box(20, 30), box(10, 10)}),
       ProposedSize::exactly(200, 50),
       {56, 30},
       {{{0, 10}, {10, 10}}, {{18, 0}, {20, 30}}, {{46, 10}, {10, 10}}}},
      {"a spacer pushes the last view to the trailing edge",
       HStack({.spacing = 8}, {box(20, 20), Spacer(), box(30, 30)}),
       ProposedSize::exactly(200, 40),
       {200, 30},
       {{{0, 5}, {20, 20}}, {{28, 15}, {134, 0}}, {{170, 0}, {30, 30}}}},
      {"two spacers share the free space equally",
       HStack({.spacing = 0}, {Spacer(), box(10, 10), Spacer()}),
       ProposedSize::exactly(100, 10),
       {100, 10},
       {{{0, 5}, {45, 0}}, {{45, 0}, {10, 10}}, {{55, 5}, {45, 0}}}},
      {"top alignment",
       HStack({.alignment = VerticalAlignment::top, .spacing = 4}, {box(10, 10), box(10, 20)}),
       ProposedSize::exactly(100, 100),
       {24, 20},
       {{{0, 0}, {10, 10}}, {{14, 0}, {10, 20}}}},
      {"a vertical spacer pushes views apart",
       VStack({.alignment = HorizontalAlignment::leading, .spacing = std::nullopt},
              {box(10, 10), Spacer(), box(30, 10)}),
       ProposedSize::exactly(100, 100),
       {30, 100},
       {{{0, 0}, {10, 10}}, {{0, 18}, {0, 64}}, {{0, 90}, {30, 10}}}},
      // Served before the spacer, the text gets both its lines (an equal share would give one).
      {"a spacer yields its share to a wrapping text",
       VStack({.spacing = 0},
              {Text("aaaa bbbb cccc").font(kTenPoint).lineLimit(2), Spacer(), box(10, 10)}),
       ProposedSize::exactly(60, 40),
       {54, 40},
       {{{0, 0}, {54, 24}}, {{27, 24}, {0, 6}}, {{22, 30}, {10, 10}}}},
      {"ForEach elements join the stack",
       VStack({.spacing = 2}, {box(10, 10), ForEach({{"a", box(10, 10)}, {"b", box(10, 10)}})}),
       ProposedSize::exactly(100, 100),
       {10, 34},
       {{{0, 0}, {10, 10}}, {{0, 12}, {10, 10}}, {{0, 24}, {10, 10}}}},
      {"no ideal length for a spacer offered nothing",
       HStack({}, {box(10, 10), Spacer(), box(10, 10)}),
       ProposedSize::unspecified(),
       {36, 10},
       {{{0, 0}, {10, 10}}, {{18, 5}, {0, 0}}, {{26, 0}, {10, 10}}}},
  };
  for (const auto& row : cases) {
    // Adds the row's name to any failure below; the checks are EXPECTs, so the remaining rows
    // still run.
    SCOPED_TRACE(row.name);
    const LayoutBox laidOut = engine_.layout(row.stack, row.proposal);
    // The stack reports what its children need, not what it was offered: without a spacer the
    // first row stays 56 wide although 200 were proposed.
    EXPECT_EQ(laidOut.frame.size, row.expectedSize);
    EXPECT_EQ(childFrames(laidOut), row.expectedChildren);
  }
}

// Checks the distribution twice, through the spacers' own widths and through the gaps between
// neighbouring buttons, so that a rounding or spacing change shows in whichever it affects.
TEST_F(LayoutEngineTest, SpacersBetweenFiveButtonsMakeEqualGaps) {
  // Label widths 16, 20, 40, 20, 16 (lines 1.2 × as high): the large view's control row.
  const View row =
      HStack({}, {symbolButton("A", Font::callout()), Spacer(), symbolButton("B", Font::title3()),
                  Spacer(), symbolButton("C", Font::system(40)), Spacer(),
                  symbolButton("D", Font::title3()), Spacer(), symbolButton("E", Font::callout())});
  const LayoutBox laidOut = engine_.layout(row, ProposedSize::exactly(306, 60));
  // Five buttons and four spacers. This has to be an ASSERT, because the loops below index up to
  // 8.
  ASSERT_EQ(laidOut.children.size(), 9u);
  // The height is that of the tallest button, 40 × 1.2 = 48.
  EXPECT_EQ(laidOut.frame.size, (Size{306, 48}));
  EXPECT_DOUBLE_EQ(laidOut.children.front().frame.minX(), 0);
  EXPECT_DOUBLE_EQ(laidOut.children.back().frame.maxX(), 306);
  // Free width 306 - 112 of buttons - 8 × 8 of spacing, in four shares.
  for (std::size_t spacer = 1; spacer < 9; spacer += 2) {
    // (306 - 112 - 64) / 4 = 130 / 4 = 32.5. Spacers are at the odd indices, buttons at the even
    // ones.
    EXPECT_DOUBLE_EQ(laidOut.children[spacer].frame.size.width, 32.5);
  }
  for (std::size_t button = 2; button < 9; button += 2) {
    SCOPED_TRACE(button);
    // The neighbour is two places back because a spacer lies between. The gap is that spacer plus
    // the spacing on each side of it: 8 + 32.5 + 8 = 48.5.
    EXPECT_DOUBLE_EQ(
        laidOut.children[button].frame.minX() - laidOut.children[button - 2].frame.maxX(), 48.5);
    // The buttons differ in height, so their centres are compared and not their tops; each lies at
    // half of the row's 48.
    EXPECT_DOUBLE_EQ(
        laidOut.children[button].frame.origin.y + laidOut.children[button].frame.size.height / 2,
        24);
  }
}

// Space is handed out by flexibility, but children keep their declared order on screen. Both rows
// list the children so that serving them in equal shares would give other frames.
TEST_F(LayoutEngineTest, LeastFlexibleChildrenAreServedFirst) {
  struct Case {
    std::string name;
    View stack;
    std::vector<Rect> expectedChildren;
  };
  // In the text row 100 - 8 leaves 92, a share of 46 each. The long text has 19 characters, 114
  // pt, and even its first three words need 84, so at 74 it breaks into two lines of 9 characters:
  // 54 × 24, starting at 18 + 8 = 26.
  const std::vector<Case> cases = {
      // A colour listed first still waits for the fixed view: 100 - 8 - 30 = 62.
      {"fixed before flexible",
       HStack({}, {ColorView(Color::black()), box(30, 10)}),
       {{{0, 0}, {62, 30}}, {{70, 10}, {30, 10}}}},
      // The short text takes its 18 of a 46 share; the long one gets the 74 left and wraps.
      {"short text before long text",
       HStack({.alignment = VerticalAlignment::top, .spacing = std::nullopt},
              {Text("abc"), Text("aaaa bbbb cccc dddd")})
           .font(kTenPoint),
       {{{0, 0}, {18, 12}}, {{26, 0}, {54, 24}}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The height of 30 matters as well: the colour fills it, and it has room for the long text's
    // two lines of 12.
    EXPECT_EQ(childFrames(engine_.layout(row.stack, ProposedSize::exactly(100, 30))),
              row.expectedChildren);
  }
}

TEST_F(LayoutEngineTest, TextWrapsAtWordsAndTruncatesAtItsLineLimit) {
  struct Case {
    std::string name;
    View text;
    ProposedSize proposal;
    // The text of each line as it is drawn, with the space at a break dropped and the ellipsis
    // included.
    std::vector<std::string> expectedLines;
  };
  const std::string title = "alpha beta gamma delta";
  // A width of 60 holds 10 characters, and "alpha beta" with exactly 10 still fits, so the limit
  // is inclusive; "gamma delta" has 11 and breaks. The ellipsis takes one character's width, which
  // leaves nine for "gamma del". At 42 there are seven places, but the space before the ellipsis
  // is dropped and six are used. A height of 30 holds two whole lines of 12. Each accented letter
  // is two bytes in UTF-8, so a cut that counted bytes would split one.
  const std::vector<Case> cases = {
      {"fits on one line", Text("alpha"), ProposedSize::exactly(60, 100), {"alpha"}},
      {"wraps at word boundaries",
       Text(title),
       ProposedSize::exactly(60, 100),
       {"alpha beta", "gamma", "delta"}},
      {"cut with an ellipsis at two lines",
       Text(title).lineLimit(2),
       ProposedSize::exactly(60, 100),
       {"alpha beta", "gamma del\u2026"}},
      {"a long title keeps to one line",
       Text(title).lineLimit(1),
       ProposedSize::exactly(60, 100),
       {"alpha bet\u2026"}},
      {"no spaces left before the ellipsis",
       Text("alpha beta").lineLimit(1),
       ProposedSize::exactly(42, 100),
       {"alpha\u2026"}},
      {"a word longer than the line breaks between characters",
       Text("abcdefghijkl"),
       ProposedSize::exactly(30, 100),
       {"abcde", "fghij", "kl"}},
      {"the offered height limits the lines",
       Text(title),
       ProposedSize::exactly(60, 30),
       {"alpha beta", "gamma del\u2026"}},
      {"unbounded width keeps one line",
       Text(title).lineLimit(1),
       ProposedSize::unbounded(),
       {title}},
      {"multibyte characters are cut whole",
       Text("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9").lineLimit(1),
       ProposedSize::exactly(30, 100),
       {"\u00e9\u00e9\u00e9\u00e9\u2026"}},
      {"a huge text is cut without wrapping all of it",
       Text(repeated("word ", 200000)).lineLimit(1),
       ProposedSize::exactly(60, 100),
       {"word word\u2026"}},
      {"empty text is one empty line", Text(""), ProposedSize::exactly(60, 100), {""}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The font is applied from outside the text and after any line limit, so the rows need to
    // state only what differs between them.
    const LayoutBox laidOut = engine_.layout(row.text.font(kTenPoint), row.proposal);
    std::vector<std::string> lines;
    for (const auto& line : laidOut.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, row.expectedLines);
    // Holds for the empty text too: it still yields one line and is 12 high.
    EXPECT_DOUBLE_EQ(laidOut.frame.size.height, 12.0 * static_cast<double>(lines.size()));
    // The proposed width is optional, and dereferencing an empty optional would be undefined
    // behaviour.
    if (row.proposal.width) {
      // An upper bound and not an equality, because a text reports its widest line: "alpha" takes
      // 30 of the 60 offered.
      EXPECT_LE(laidOut.frame.size.width, *row.proposal.width);
    }
  }
}

// Each row shows the two directions of a modifier: what it proposes to its child and what size it
// then reports itself. The expected children are those of the modifier's own box.
TEST_F(LayoutEngineTest, ModifiersProposeAndReportSizes) {
  struct Case {
    std::string name;
    View view;
    ProposedSize proposal;
    Size expectedSize;
    std::vector<Rect> expectedChildren;
  };
  const View text = Text("ab").font(kTenPoint);  // 12 × 12
  // Centring a 12 × 12 text in 50 × 30 gives (50 - 12) / 2 = 19 and (30 - 12) / 2 = 9; bottom
  // trailing gives 38 and 18. An overlay wider than its base starts at a negative x, (40 - 60) / 2
  // = -10, without enlarging the base. The label is 10 for the symbol, a gap of 6 and 7 × 6 = 42
  // for the title, 58 in all. The gauge takes the smaller side, 72, and centres its 17 × 20.4
  // symbol at 27.5 and 25.8.
  const std::vector<Case> cases = {
      {"frame reports its size and centres the child",
       text.frame(50, 30),
       ProposedSize::exactly(200, 200),
       {50, 30},
       {{{19, 9}, {12, 12}}}},
      {"frame aligns the child",
       text.frame(50, 30, Alignment::bottomTrailing),
       ProposedSize::unspecified(),
       {50, 30},
       {{{38, 18}, {12, 12}}}},
      {"padding reports more",
       box(20, 20).padding(10),
       ProposedSize::exactly(200, 200),
       {40, 40},
       {{{10, 10}, {20, 20}}}},
      {"padding proposes less",
       ColorView(Color::black()).padding(EdgeSet::horizontal, 5),
       ProposedSize::exactly(100, 50),
       {100, 50},
       {{{5, 0}, {90, 50}}}},
      {"padding on one edge",
       box(20, 20).padding(EdgeSet::top, 4),
       ProposedSize::unspecified(),
       {20, 24},
       {{{0, 4}, {20, 20}}}},
      {"ZStack is the union of its children",
       ZStack({}, {box(20, 40), box(30, 10)}),
       ProposedSize::exactly(100, 100),
       {30, 40},
       {{{5, 0}, {20, 40}}, {{0, 15}, {30, 10}}}},
      {"ZStack aligns its children",
       ZStack({.alignment = Alignment::bottomTrailing}, {box(20, 40), box(30, 10)}),
       ProposedSize::exactly(100, 100),
       {30, 40},
       {{{10, 0}, {20, 40}}, {{0, 30}, {30, 10}}}},
      {"overlay takes the modified view's size",
       box(40, 40).overlay(box(60, 20)),
       ProposedSize::exactly(100, 100),
       {40, 40},
       {{{0, 0}, {40, 40}}, {{-10, 10}, {60, 20}}}},
      {"overlay content is offered the modified size",
       box(40, 40).overlay(ColorView(Color::white())),
       ProposedSize::exactly(100, 100),
       {40, 40},
       {{{0, 0}, {40, 40}}, {{0, 0}, {40, 40}}}},
      {"background takes the modified view's size",
       text.padding(4).background(Color::gray(), Shape::capsule(RoundedCornerStyle::continuous)),
       ProposedSize::exactly(100, 100),
       {20, 20},
       {{{0, 0}, {20, 20}}}},
      {"a label is its symbol then its title",
       Label(LocalizedStringKey("Up Next"), "list.bullet").font(kTenPoint),
       ProposedSize::exactly(200, 100),
       {58, 12},
       {{{0, 0}, {10, 12}}, {{16, 0}, {42, 12}}}},
      {"a button is its label's size",
       symbolButton("A", Font::title2()),
       ProposedSize::exactly(100, 100),
       {22, 26.4},
       {{{0, 0}, {22, 26.4}}}},
      {"a divider in a VStack spans its width",
       VStack({}, {Divider()}),
       ProposedSize::exactly(120, 100),
       {120, 1},
       {{{0, 0}, {120, 1}}}},
      {"a divider in an HStack spans its height",
       HStack({}, {Divider()}),
       ProposedSize::exactly(120, 30),
       {1, 30},
       {{{0, 0}, {1, 30}}}},
      {"a linear progress bar takes the width",
       VStack({}, {ProgressView(0.5, 1.0)}),
       ProposedSize::exactly(120, 100),
       {120, 4},
       {{{0, 0}, {120, 4}}}},
      // Track 4, gap 2, and a caption2 line (11 × 1.2) for the current-value label.
      {"a live bar leaves room for its label",
       VStack({}, {ProgressView(Date(0), Date(10), false)}),
       ProposedSize::exactly(120, 100),
       {120, 19.2},
       {{{0, 0}, {120, 19.2}}}},
      {"a circular gauge fills the square",
       Gauge(0.5, 0, 1, Image::system("waveform"))
           .gaugeStyle(AccessoryCircularCapacityGaugeStyle{}),
       ProposedSize::exactly(72, 80),
       {72, 72},
       {{{27.5, 25.8}, {17, 20.4}}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const LayoutBox laidOut = engine_.layout(row.view, row.proposal);
    EXPECT_EQ(laidOut.frame.size, row.expectedSize);
    // A shape background adds no frame of its own here: that row lists only the modified view.
    EXPECT_EQ(childFrames(laidOut), row.expectedChildren);
  }
}

TEST_F(LayoutEngineTest, EnvironmentReachesTheContentItWraps) {
  // The order of the modifiers is what is tested: font, white and line limit wrap the stack,
  // yellow is set on one text inside it, and the overlay is added last, around all of them.
  const View view = HStack({}, {Text("a"), Text("b").foregroundStyle(Color::yellow())})
                        .font(Font::caption().weight(Font::Weight::bold))
                        .foregroundStyle(Color::white())
                        .lineLimit(1)
                        .overlay(Text("c"));
  const LayoutBox overlay = engine_.layout(view, ProposedSize::exactly(100, 100));
  // Guards the indexing below: in an overlay box child 0 is the modified view and child 1 the
  // overlay's content.
  ASSERT_EQ(overlay.layer, LayoutBox::Layer::overlay);
  // The environment modifiers add no boxes, so the stack itself is the overlay's first child.
  const LayoutBox& stack = overlay.children[0];
  EXPECT_EQ(stack.children[0].environment.font, Font::caption().weight(Font::Weight::bold));
  EXPECT_EQ(stack.children[0].environment.foreground, ShapeStyle(Color::white()));
  EXPECT_EQ(stack.children[0].environment.lineLimit, 1);
  // The value set closest to the text wins over the white that comes from outside.
  EXPECT_EQ(stack.children[1].environment.foreground, ShapeStyle(Color::yellow()));
  // The overlay sits outside the modifiers, so none of them reaches it.
  EXPECT_EQ(overlay.children[1].environment, LayoutEnvironment{});
}

TEST_F(LayoutEngineTest, ResizableFilledBitmapCoversItsFrameAndOverflows) {
  // Four columns by two rows with four bytes per pixel, so the picture's ratio is 2:1 and cannot
  // match the square frame.
  const View image = Image::bitmap(UIImage(4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255)))
                         .resizable()
                         .aspectRatio(std::nullopt, ContentMode::fill)
                         .frame(90, 90)
                         .clipShape(Shape::roundedRectangle(14, RoundedCornerStyle::continuous));
  const LayoutBox clip = engine_.layout(image, ProposedSize::exactly(300, 300));
  EXPECT_EQ(clip.layer, LayoutBox::Layer::clip);
  // The fixed frame decides the size, not the 300 × 300 that is offered.
  EXPECT_EQ(clip.frame, (Rect{{0, 0}, {90, 90}}));
  const LayoutBox& bitmap = clip.children.at(0).children.at(0);
  // Filling scales by the larger of 90 / 4 and 90 / 2, which is 45: 4 × 2 becomes 180 × 90,
  // centred at x = (90 - 180) / 2 = -45. The box keeps its overflow; cutting it off is left to the
  // clip layer, which does not change the frames.
  EXPECT_EQ(bitmap.frame, (Rect{{-45, 0}, {180, 90}}));
}

TEST_F(LayoutEngineTest, HomeScreenWidgetsKeepContentMarginsAndAccessoriesDoNot) {
  const View root = VStack({}, {Spacer()})
                        .containerBackground(ContainerBackgroundPlacement::widget,
                                             Alignment::center, ColorView(Color::black()))
                        .widgetURL(*URL::fromString("myapp://now-playing"));
  struct Case {
    std::string name;
    WidgetFamily family;
    Rect expectedContent;
    Rect expectedBackground;
  };
  // The home screen families lose 16 on each side: 158 - 2 × 16 = 126, 338 - 32 = 306 and 354 - 32
  // = 322. For the accessory, content and background coincide.
  const std::vector<Case> cases = {
      {"small", WidgetFamily::systemSmall, {{16, 16}, {126, 126}}, {{0, 0}, {158, 158}}},
      {"medium", WidgetFamily::systemMedium, {{16, 16}, {306, 126}}, {{0, 0}, {338, 158}}},
      {"large", WidgetFamily::systemLarge, {{16, 16}, {306, 322}}, {{0, 0}, {338, 354}}},
      {"rectangular", WidgetFamily::accessoryRectangular, {{0, 0}, {160, 72}}, {{0, 0}, {160, 72}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const LayoutTree tree =
        engine_.layoutWidget(root, row.family, DeviceGeometry::standard().family(row.family));
    EXPECT_EQ(tree.contentFrame, row.expectedContent);
    EXPECT_EQ(tree.widgetURL, "myapp://now-playing");
    // Child 0 is the background and child 1 the content, which the checks below rely on. The URL
    // modifier is outermost in the view but adds no box, so the background is still the root.
    ASSERT_EQ(tree.root.layer, LayoutBox::Layer::containerBackground);
    // The background covers the whole widget, margins included, even where the content is inset.
    EXPECT_EQ(tree.root.children[0].frame, row.expectedBackground);
    // The spacer makes the stack as tall as the content frame; it is 0 wide and centred.
    EXPECT_EQ(tree.root.children[1].frame.size.height, row.expectedContent.size.height);
  }
}

TEST_F(LayoutEngineTest, AnOverlayThatIgnoresTheSafeAreaReachesTheWidgetEdges) {
  // The divider is the first child, so it lies along the top of the content, and the spacer keeps
  // it there by taking up the rest of the height.
  const View root = VStack(
      {}, {Divider().overlay(ColorView(Color::white().opacity(0.15)).ignoresSafeArea()), Spacer()});
  const LayoutTree tree =
      engine_.layoutWidget(root, WidgetFamily::systemLarge, DeviceGeometry::standard().large);
  const LayoutBox& overlay = tree.root.children.at(0);
  ASSERT_EQ(overlay.layer, LayoutBox::Layer::overlay);
  // The divider keeps its place inside the margins; only the overlay's content grows.
  EXPECT_EQ(overlay.children[0].frame, (Rect{{16, 16}, {306, 1}}));
  // It touched the leading, trailing and top content edges, so it grows over those margins.
  EXPECT_EQ(overlay.children[1].frame, (Rect{{0, 0}, {338, 17}}));
  // The grown frame is handed on to the colour inside: 306 + 2 × 16 = 338 wide and 16 + 1 = 17
  // high. The bottom edge stays at 17 because it did not touch the content's bottom.
  EXPECT_EQ(overlay.children[1].children.at(0).frame, (Rect{{0, 0}, {338, 17}}));
}

TEST(PangoTextMeasurerTest, MeasuresInInterAtTheTableSizes) {
  // Which font draws each script: TextEngineTest.
  const PangoTextMeasurer measurer;
  const FontMetrics caption = measurer.metrics(Font::caption());
  const FontMetrics title = measurer.metrics(Font::title());
  // Real metrics depend on the font, so the 12 pt caption is only held between 12 and 18, and the
  // ratio to the 28 pt title near 28 / 12 ≈ 2.33.
  EXPECT_GT(caption.lineHeight, 12);
  EXPECT_LT(caption.lineHeight, 12 * 1.5);
  EXPECT_GT(caption.ascent, 0);
  EXPECT_LT(caption.ascent, caption.lineHeight);
  EXPECT_NEAR(title.lineHeight / caption.lineHeight, 28.0 / 12.0, 0.1);
  // Sets no wrap width, so the results compare the text's own widths.
  auto width = [&measurer](const char* text, const Font& font) {
    return measurer.layout(TextParagraph{.text = text, .font = font}).size.width;
  };
  EXPECT_GT(width("Melodrift", Font::body().weight(Font::Weight::bold)),
            width("Melodrift", Font::body()));
  EXPECT_EQ(width("", Font::body()), 0);

  // The text is too long for two lines of 80, which forces wrapping and the cut at the end in one
  // call.
  const TextLayout layout = measurer.layout(TextParagraph{
      .text = "Nothing Playing Tonight", .font = Font::body(), .wrapWidth = 80, .maxLines = 2});
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_LE(layout.size.width, 80);
  const std::string& last = layout.lines.back().text;
  // Sizes count bytes, so this compares as many trailing bytes as the ellipsis has. For a shorter
  // line the subtraction would wrap round and substr would throw.
  EXPECT_EQ(last.substr(last.size() - kEllipsis.size()), kEllipsis);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The frames of the boxes on the way down the first children, then each child of `box`.
void collectFrames(const LayoutBox& box, std::vector<Rect>& frames) {
  // A box comes before its children, so two trees of the same shape give matching boxes the same
  // index.
  frames.push_back(box.frame);
  for (const LayoutBox& child : box.children) collectFrames(child, frames);
}

// Lays out the same row in both directions and expects each box to be the mirror image of its
// counterpart; a few edges are then checked directly, so that a failure is easier to read.
TEST_F(LayoutEngineTest, RightToLeftMirrorsLeadingTrailingAlignmentsRowOrderAndPadding) {
  const View row =
      HStack({.spacing = 10},
             {box(60, 60),
              VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                     {Text("Title").font(kTenPoint), Text("An artist").font(kTenPoint)}),
              Spacer(), box(10, 10)})
          .padding(EdgeSet::leading, 7)
          .background(Color::gray().opacity(0.3), Shape::capsule(RoundedCornerStyle::continuous));
  const FamilyGeometry& geometry = DeviceGeometry::standard().medium;
  const LayoutTree leftToRight = engine_.layoutWidget(row, WidgetFamily::systemMedium, geometry);
  const LayoutTree rightToLeft =
      engine_.layoutWidget(row, WidgetFamily::systemMedium, geometry, LayoutDirection::rightToLeft);
  std::vector<Rect> ltr, rtl;
  collectFrames(leftToRight.root, ltr);
  collectFrames(rightToLeft.root, rtl);
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(ltr.size(), rtl.size());
  for (std::size_t i = 0; i < ltr.size(); ++i) {
    SCOPED_TRACE(i);
    // Only x changes: the new left edge is the widget's width minus the old right edge. The 60 pt
    // box runs from 16 + 7 = 23 to 83 from left to right, so mirrored it starts at 338 - 83 = 255
    // and ends at 315.
    EXPECT_EQ(rtl[i], (Rect{{geometry.widthPoints - ltr[i].maxX(), ltr[i].minY()}, ltr[i].size}));
  }
  // Concretely: the leading padding is on the right, the first child at the right edge of the
  // content, the texts' leading edges line up on their right, the last child at the left.
  const LayoutBox& padded = rightToLeft.root.children.at(0);
  // The root is the background's box, its child the padding's, and inside that is the stack.
  const LayoutBox& stack = padded.children.at(0);
  EXPECT_DOUBLE_EQ(padded.frame.maxX() - stack.frame.maxX(), 7);
  EXPECT_DOUBLE_EQ(stack.children.at(0).frame.maxX(), stack.frame.maxX());
  const LayoutBox& texts = stack.children.at(1);
  // The two texts are 30 and 54 wide, so their right edges agree only if the alignment was
  // mirrored.
  EXPECT_DOUBLE_EQ(texts.children.at(0).frame.maxX(), texts.children.at(1).frame.maxX());
  // The children keep their declared order in the tree; only their positions are reversed, so
  // index 3 is still the last box.
  EXPECT_DOUBLE_EQ(stack.children.at(3).frame.minX(), stack.frame.minX());
  EXPECT_EQ(stack.children.at(1).environment.layoutDirection, LayoutDirection::rightToLeft);
}

}  // namespace
}  // namespace platform
