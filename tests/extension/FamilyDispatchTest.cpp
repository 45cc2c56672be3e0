/*
 * Checks which view the root widget view picks for a widget family and that the chosen view's tree
 * comes out unwrapped. Each test fixes the clock, installs a family through a scoped environment,
 * builds NowPlayingWidgetView and compares whole body() trees with those of the concrete views.
 * The environment has to be in place before the view is built, because the view keeps the family
 * it read at that moment.
 */
#include "extension/views/NowPlayingWidgetView.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Clock.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "tests/extension/ViewFixtures.h"

namespace melodrift {
namespace {

using namespace viewfixtures;
using platform::WidgetFamily;

// Star, queue, badge and artwork are all set, so an entry that lost one of them on the way would
// not compare equal.
NowPlayingWidgetEntry sampleEntry() {
  return makeEntry(makeSnapshot({.isPlaying = true,
                                 .elapsed = 30,
                                 .isStarred = true,
                                 .upcomingTracks = {{"Salt Lines", "The Lanterns"}},
                                 .formatBadge = "Hi-Res"}),
                   tinyArtworkPNG());
}

TEST(FamilyDispatchTest, EachFamilyGetsItsViewHoldingTheEntryUnchanged) {
  // body() is built twice per row, and with a moving clock the two trees could differ in their
  // times alone.
  platform::ScopedFixedClock clock(kNow);
  // viewIndex: the alternative of NowPlayingFamilyView, in its declared order.
  const struct {
    WidgetFamily family;
    std::size_t viewIndex;
  } cases[] = {
      {WidgetFamily::systemSmall, 0},
      {WidgetFamily::systemMedium, 1},
      {WidgetFamily::systemLarge, 2},
      {WidgetFamily::accessoryCircular, 3},
      {WidgetFamily::accessoryRectangular, 4},
      {WidgetFamily::accessoryInline, 5},
      {WidgetFamily::unknown, 1},
  };
  const auto entry = sampleEntry();
  for (const auto& row : cases) {
    SCOPED_TRACE(platform::toString(row.family));
    // Lives for one iteration, so each row builds its view under its own family.
    platform::ScopedWidgetEnvironment environment({.widgetFamily = row.family});
    const NowPlayingWidgetView root(entry);
    EXPECT_EQ(root.family, row.family);
    const NowPlayingFamilyView chosen = root.familyView();
    EXPECT_EQ(chosen.index(), row.viewIndex);
    std::visit([&](const auto& view) { EXPECT_EQ(view.entry, entry); }, chosen);
    // Nothing is added around the family's own tree.
    EXPECT_EQ(root.body(), std::visit([](const auto& view) { return view.body(); }, chosen));
  }
}

TEST(FamilyDispatchTest, UndeclaredFamilyRendersExactlyAsMedium) {
  platform::ScopedFixedClock clock(kNow);
  const auto entry = sampleEntry();
  platform::ScopedWidgetEnvironment environment({.widgetFamily = WidgetFamily::unknown});
  EXPECT_EQ(NowPlayingWidgetView(entry).body(), MediumNowPlayingView{entry}.body());
}

TEST(FamilyDispatchTest, FamilyIsTakenWhenTheViewIsMade) {
  platform::ScopedFixedClock clock(kNow);
  const auto entry = sampleEntry();
  // The inline environment ends with this lambda, so only the view itself can still know that
  // family.
  const auto made = [&] {
    platform::ScopedWidgetEnvironment environment({.widgetFamily = WidgetFamily::accessoryInline});
    return NowPlayingWidgetView(entry);
  }();
  platform::ScopedWidgetEnvironment later({.widgetFamily = WidgetFamily::systemLarge});
  EXPECT_EQ(made.family, WidgetFamily::accessoryInline);
  EXPECT_EQ(made.body(), InlineAccessoryView{entry}.body());
}

}  // namespace
}  // namespace melodrift
