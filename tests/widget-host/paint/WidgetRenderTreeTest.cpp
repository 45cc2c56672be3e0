/*
 * Checks that a widget tree's drawn step tells which moments share one picture, and that a PNG
 * writer kept between pictures gives the same bytes as a new one. A small tree with a live bar
 * feeds the step test by way of the view archive and the writer test directly. Moments are passed
 * in as dates, so the real clock plays no part.
 */
#include "widget-host/paint/WidgetRenderTree.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/imaging/PngFrameWriter.h"
#include "platform/imaging/UIImage.h"
#include "platform/toolkit/ViewArchive.h"
#include "tests/support/PngComparison.h"

namespace platform {
namespace {

// A live bar from 100 s to 300 s under a cover: the cover is prepared once,
// the bar is what changes with time.
View liveBarTree() {
  // Four rows of four pixels at four bytes each make 64 bytes; all are 200, so the order of the
  // channels makes no difference.
  const UIImage cover(4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 200));
  return VStack({.alignment = HorizontalAlignment::leading},
                {Image::bitmap(cover)
                     .resizable()
                     .aspectRatio(std::nullopt, ContentMode::fill)
                     .frame(40, 40),
                 ProgressView(Date(100), Date(300), false)})
      .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                           ColorView(Color::black()));
}

// A picture stands for another exactly when their drawn steps are equal.
TEST(WidgetRenderTreeTest, MomentsOfOneDrawnStepGiveOnePicture) {
  const auto archived = decodeViewArchive(encodeViewArchive(liveBarTree()));
  ASSERT_TRUE(archived.view) << archived.error;
  const WidgetRenderTree tree(WidgetFamily::systemMedium, *archived.view);
  struct Case {
    const char* name;
    double first;
    double second;
    bool sameStep;
  };
  // The bar runs for 200 s, so at 150 s it is a quarter full. A tenth of a second adds 0.1/200, a
  // two-thousandth of the bar, and must still count as a new step at both scales; 299 s is 99.5%
  // and must differ from full.
  const Case cases[] = {
      {"a microsecond apart, mid-way", 150, 150.000001, true},
      {"a tenth of a second apart: only the fill moves", 150, 150.1, false},
      {"a second apart: the label and the fill move", 150, 151, false},
      {"both before the start: empty, 0:00", 20, 60, true},
      {"both after the end: full", 400, 900, true},
      {"just before and at the end", 299, 300, false},
  };
  for (const int scale : {1, 3}) {
    for (const Case& row : cases) {
      SCOPED_TRACE(std::string(row.name) + " at @" + std::to_string(scale) + "x");
      const bool same =
          tree.drawnStep(Date(row.first), scale) == tree.drawnStep(Date(row.second), scale);
      EXPECT_EQ(same, row.sameStep);
      // Bytes are compared just for equal steps; the other rows check the steps alone.
      if (row.sameStep) {
        EXPECT_EQ(tree.renderPNG(scale, Date(row.first)), tree.renderPNG(scale, Date(row.second)));
      }
    }
  }
}

TEST(WidgetRenderTreeTest, ATreeWithoutLiveBarsHasOneStep) {
  const WidgetRenderTree tree(
      WidgetFamily::accessoryCircular,
      Gauge(0.3, 0, 1, Text("30")).gaugeStyle(AccessoryCircularCapacityGaugeStyle{}));
  // With nothing that moves the step is empty, so moments a million seconds apart compare equal.
  EXPECT_TRUE(tree.drawnStep(Date(0), 3).empty());
  EXPECT_EQ(tree.drawnStep(Date(0), 3), tree.drawnStep(Date(1e6), 3));
}

// A picture slot's writer keeps its last picture's bands: what it writes, a
// second later or for another entry, is what a fresh slot's writer writes,
// and has the pixels of a picture written once.
TEST(WidgetRenderTreeTest, ASlotsWriterWritesWhatAFreshOneWrites) {
  const WidgetRenderTree playing(WidgetFamily::systemMedium, liveBarTree());
  const WidgetRenderTree other(
      WidgetFamily::systemMedium,
      VStack({}, {ProgressView(Date(0), Date(1000), false), Text("Another entry")})
          .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                               ColorView(Color::black())));
  struct Picture {
    const WidgetRenderTree& tree;
    double moment;
  };
  // The order matters, since one writer goes through the whole list: small changes, a switch of
  // tree at the same moment, the way back, and the full bar at 400 s.
  const Picture pictures[] = {
      {playing, 150}, {playing, 151}, {playing, 152}, {playing, 152.5},
      {other, 152.5}, {other, 153},   {playing, 153}, {playing, 400},
  };
  for (const int scale : {2, 3}) {
    imaging::PngFrameWriter writer;
    for (const Picture& picture : pictures) {
      // Ten times the moment keeps 152.5 apart from 152, as 1525 and 1520; the suffix separates
      // the two trees at 152.5.
      const std::string name = "slot-" + std::to_string(scale) + "x-" +
                               std::to_string(static_cast<int>(picture.moment * 10)) +
                               (&picture.tree == &other ? "-other" : "");
      SCOPED_TRACE(name);
      const Date moment(picture.moment);
      const Data kept = picture.tree.renderPNG(scale, moment, Backdrop::transparent, writer);
      imaging::PngFrameWriter fresh;
      EXPECT_EQ(kept, picture.tree.renderPNG(scale, moment, Backdrop::transparent, fresh));
      EXPECT_TRUE(testsupport::pngsMatch(
          kept, picture.tree.renderPNG(scale, moment, Backdrop::transparent), 0, name));
    }
  }
}

}  // namespace
}  // namespace platform
