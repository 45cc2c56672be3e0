/*
 * Lays out the demo player's sample in six widget families and compares a text dump of each tree
 * with a stored file. The view takes the same route for each family: it is built from one shared
 * entry, encoded to an archive, decoded again and laid out by the render tree. The clock and the
 * widget environment are scoped objects that have to be in place before the view's body is built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "extension/views/NowPlayingWidgetView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONDecoder.h"
#include "platform/toolkit/ViewArchive.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextGolden.h"
#include "widget-host/paint/WidgetRenderTree.h"

namespace platform {
namespace {

// Throws when the file cannot be read, so a missing sample ends the test with its name instead of
// an empty layout.
Data sampleFile(const std::string& name) {
  const auto data = Data::contentsOf(
      URL::fileURL(testsupport::sourceDirectory() + "/apps/demo-player/sample/" + name));
  if (!data) throw std::runtime_error("the demo player's sample has no " + name);
  return *data;
}

// The demo player's sample, 10 s after it was published: the bar is live.
melodrift::NowPlayingWidgetEntry sampleEntry() {
  const auto snapshot =
      JSONDecoder().decode(sampleFile("snapshot.json"), melodrift::decodeNowPlayingWidgetSnapshot);
  return melodrift::NowPlayingWidgetEntry(snapshot.updatedAt().addingTimeInterval(10), snapshot,
                                          sampleFile("cover.jpg"));
}

// The frames of each family's laid-out sample, as the host lays out what it
// reads: a layout change shows here as a readable diff, not only as pixels.
TEST(LayoutGoldenTest, EachFamilyOfTheSampleLaysOutAsItsGolden) {
  const auto entry = sampleEntry();
  // Pins the time to the entry's own date, so that time-dependent output does not vary between
  // runs.
  const ScopedFixedClock clock(entry.date());
  for (const WidgetFamily family :
       {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
        WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular,
        WidgetFamily::accessoryInline}) {
    SCOPED_TRACE(toString(family));
    const ScopedWidgetEnvironment environment({.widgetFamily = family});
    const auto archived =
        decodeViewArchive(encodeViewArchive(melodrift::NowPlayingWidgetView(entry).body()));
    // An ASSERT, because the view is dereferenced next; it also ends the loop for the remaining
    // families.
    ASSERT_TRUE(archived.view) << archived.error;
    const WidgetRenderTree tree(family, *archived.view);
    testsupport::expectMatchesTextGolden(std::filesystem::path(testsupport::sourceDirectory()) /
                                             "tests/widget-host/layout/expected" /
                                             ("layout-" + std::string(toString(family)) + ".txt"),
                                         dumpLayoutTree(tree.layout()));
  }
}

}  // namespace
}  // namespace platform
