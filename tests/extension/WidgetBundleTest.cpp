/*
 * Checks the extension's bundle as a host meets it: its members in order, the widget's
 * configuration, and the path from published state to a drawn view. A member reads the store when
 * asked for a timeline, placeholder or snapshot, keeps the entry on its own side and gives the
 * host a short description with an id. The host then asks for a view by that id and an environment
 * with the widget family. The tests follow this order: save to a temporary device root under a
 * fixed clock, ask for an entry, then use its id.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "extension/MelodriftWidgetBundle.h"
#include "extension/actions/ControlWidgets.h"
#include "extension/timeline/NowPlayingWidget.h"
#include "extension/timeline/NowPlayingWidgetEntryCoding.h"
#include "extension/views/CircularAccessoryView.h"
#include "extension/views/InlineAccessoryView.h"
#include "extension/views/LargeNowPlayingView.h"
#include "extension/views/MediumNowPlayingView.h"
#include "extension/views/RectangularAccessoryView.h"
#include "extension/views/SmallNowPlayingView.h"
#include "platform/foundation/Clock.h"
#include "platform/toolkit/ViewArchive.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using platform::WidgetBundleMember;
using platform::WidgetFamily;

// Published ten seconds before the entry's date. The artwork is not an image on purpose: a cover
// is reported to the host because bytes are there, whether or not they can be decoded.
NowPlayingWidgetEntry playingEntry() {
  return NowPlayingWidgetEntry(
      platform::Date(800000000),
      testsupport::makeSnapshot({.title = "Tidal Lines",
                                 .artist = "The Harbour Set",
                                 .album = "Low Water",
                                 .isPlaying = true,
                                 .elapsed = 12,
                                 .updatedAt = platform::Date(799999990),
                                 .upcomingTracks = {UpcomingTrackSnapshot("Next One", "Someone")},
                                 .formatBadge = "Hi-Res"}),
      platform::Data::fromString("not an image"));
}

TEST(WidgetBundleTest, OffersFourMembersInOrder) {
  const std::vector<WidgetBundleMember> members = MelodriftWidgetBundle().body();
  // Has to stop the test on another count, as the loop below uses the members' indexes on a table
  // of four.
  ASSERT_EQ(members.size(), 4u);
  const struct {
    std::string kind;
    WidgetBundleMember::Type type;
  } expected[] = {
      {"NowPlayingWidget", WidgetBundleMember::Type::widget},
      {PlayPauseControl::kind(), WidgetBundleMember::Type::control},
      {SkipNextControl::kind(), WidgetBundleMember::Type::control},
      {ShuffleControl::kind(), WidgetBundleMember::Type::control},
  };
  for (std::size_t index = 0; index < members.size(); ++index) {
    SCOPED_TRACE(expected[index].kind);
    EXPECT_EQ(members[index].kind(), expected[index].kind);
    EXPECT_EQ(members[index].type(), expected[index].type);
  }
  EXPECT_EQ(members[1].displayName(), "Play / Pause");
}

TEST(WidgetBundleTest, TheWidgetIsConfiguredWithItsTextsAndSixFamilies) {
  const auto configuration = NowPlayingWidget().body();
  EXPECT_EQ(configuration.kind(), "NowPlayingWidget");
  EXPECT_EQ(configuration.displayNameKey(), platform::LocalizedStringKey("Now Playing"));
  EXPECT_EQ(
      configuration.descriptionKey(),
      platform::LocalizedStringKey("Interactive playback controls, cover art, and live progress."));
  // Compared as a vector, so the order of the families counts as well as the set.
  EXPECT_EQ(configuration.families(),
            (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                       WidgetFamily::systemLarge, WidgetFamily::accessoryCircular,
                                       WidgetFamily::accessoryRectangular,
                                       WidgetFamily::accessoryInline}));
}

TEST(WidgetBundleTest, TheContentIsOneRootViewThatPicksTheFamilyInside) {
  const NowPlayingWidgetEntry entry = playingEntry();
  const auto configuration = NowPlayingWidget().body();
  const WidgetBundleMember member = NowPlayingWidget();
  const struct {
    const char* name;
    WidgetFamily family;
    // A function and not a ready view, so the body is built when a row is checked, inside the
    // environment set up for that row, and not while the table is being made.
    std::function<platform::View()> expected;
  } rows[] = {
      {"small", WidgetFamily::systemSmall, [&] { return SmallNowPlayingView{entry}.body(); }},
      {"medium", WidgetFamily::systemMedium, [&] { return MediumNowPlayingView{entry}.body(); }},
      {"large", WidgetFamily::systemLarge, [&] { return LargeNowPlayingView{entry}.body(); }},
      {"circular", WidgetFamily::accessoryCircular,
       [&] { return CircularAccessoryView{entry}.body(); }},
      {"rectangular", WidgetFamily::accessoryRectangular,
       [&] { return RectangularAccessoryView{entry}.body(); }},
      {"inline", WidgetFamily::accessoryInline, [&] { return InlineAccessoryView{entry}.body(); }},
      {"undeclared", WidgetFamily::unknown, [&] { return MediumNowPlayingView{entry}.body(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Set for one pass of the loop and undone at its end, so no row sees the family of the row
    // before it. The unknown family, which the widget does not declare, must draw the medium view.
    platform::ScopedWidgetEnvironment environment(
        platform::WidgetEnvironment{.widgetFamily = row.family});
    // The same root whatever the family: the entry, unchanged, in NowPlayingWidgetView.
    EXPECT_EQ(NowPlayingWidget::content(entry).entry, entry);
    // The content function is not told the family: it gets the entry alone, and the environment
    // above is what makes the view differ.
    EXPECT_EQ(configuration.content()(entry), row.expected());
  }
  // Through the bundle member: the entry of a timeline read from the store,
  // kept and drawn by its id.
  testsupport::TemporaryDeviceRoot root;
  // The provider dates its entry by the clock, so fixing it at this entry's date makes the stored
  // entry equal to the one the expected views are built from.
  const platform::ScopedFixedClock clock(entry.date());
  NowPlayingWidgetStore::save(entry.snapshot());
  NowPlayingWidgetStore::saveArtworkData(entry.artworkData());
  // The timeline is asked for once, for the medium family, and its one entry is then drawn in each
  // family. The family passed with the view request decides, not the one the timeline was made
  // for.
  const auto entryId = member.timeline(WidgetFamily::systemMedium).entries.at(0).id;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " through the bundle member");
    // The member gives an encoded archive and not a view, so the expected view is encoded before
    // the two are compared.
    EXPECT_EQ(member.view(entryId, {.widgetFamily = row.family}),
              platform::encodeViewArchive(row.expected()));
  }
}

TEST(WidgetBundleTest, EntriesStayInTheExtensionAndViewsAreAskedForById) {
  testsupport::TemporaryDeviceRoot root;
  const platform::ScopedFixedClock clock(platform::Date(800000000));
  const NowPlayingWidgetEntry published = playingEntry();
  NowPlayingWidgetStore::save(published.snapshot());
  NowPlayingWidgetStore::saveArtworkData(published.artworkData());
  const WidgetBundleMember member = NowPlayingWidget();
  const platform::WidgetEnvironment small{.widgetFamily = WidgetFamily::systemSmall};

  // What the host sees: the date, what it names the entry by, and that there is a cover.
  const auto first = member.timeline(WidgetFamily::systemSmall).entries.at(0);
  // The id is copied from the answer, as its value is not fixed; the other fields are spelled out.
  // The date crosses as a plain number of seconds.
  EXPECT_EQ(first, (platform::protocol::Entry{.id = first.id,
                                              .date = 800000000,
                                              .title = "Tidal Lines",
                                              .subtitle = "The Harbour Set",
                                              .status = {"playing"},
                                              .hasCover = true}));
  const auto firstId = first.id;
  EXPECT_TRUE(member.view(firstId, small));

  // A new timeline replaces the entries of the last one; placeholder and
  // snapshot entries are kept beside them; an id never given has no view.
  const auto placeholderId = member.placeholder(WidgetFamily::systemSmall).id;
  const auto snapshotId = member.snapshot(WidgetFamily::systemSmall).id;
  // This second timeline is what drops firstId. It comes after the placeholder and the snapshot,
  // so the checks below also show that a new timeline leaves those two entries alone.
  const auto secondId = member.timeline(WidgetFamily::systemSmall).entries.at(0).id;
  // A set drops duplicates, so a size of four shows that no id was used twice, not even for
  // entries with the same content.
  EXPECT_EQ(std::set<std::int64_t>({firstId, placeholderId, snapshotId, secondId}).size(), 4u);
  EXPECT_FALSE(member.view(firstId, small));
  for (const auto id : {placeholderId, snapshotId, secondId}) EXPECT_TRUE(member.view(id, small));
  // Neither a number beyond the ids handed out nor a negative one may reach an entry; both must
  // give no view.
  EXPECT_FALSE(member.view(secondId + 100, small));
  EXPECT_FALSE(member.view(-1, small));
}

// The host shows no more of a text than kShownEntryTextBytes, so no more crosses.
TEST(WidgetBundleTest, AnEntryCrossesWithItsTextsCutToWhatTheHostShows) {
  // Near a megabyte: the store keeps records of up to one.
  const std::string megabyte(1000 * 1000, 'a');
  // Saved in each row, so the subtitle is checked for the same cut whatever the title is: 5000
  // bytes become 1024 and an ellipsis.
  const std::string artist(5000, 'a');
  // "é" is two bytes: a cut at the bound would fall inside the one that spans it.
  const std::string accents = std::string(1023, 'a') + "é" + std::string(100, 'b');
  const struct {
    const char* name;
    std::string title;
    bool isPlaying;
    bool isStarred;
    // The bound counts the text's bytes, and the ellipsis is added on top. Exactly 1024 bytes pass
    // unchanged, with no ellipsis. In the accents row 1023 letters come before the two-byte "é",
    // so a cut at 1024 would split it, and the text ends at 1023 instead.
    std::string shownTitle;
    // The play state comes first, followed by "starred" if the track has a star; the comparison is
    // by order.
    std::vector<std::string> status;
  } rows[] = {
      {"short, paused", "Tidal Lines", false, false, "Tidal Lines", {"paused"}},
      {"starred", "Tidal Lines", true, true, "Tidal Lines", {"playing", "starred"}},
      {"at the bound",
       std::string(1024, 'a'),
       false,
       true,
       std::string(1024, 'a'),
       {"paused", "starred"}},
      {"a megabyte", megabyte, true, false, std::string(1024, 'a') + "…", {"playing"}},
      {"between code points", accents, true, false, std::string(1023, 'a') + "…", {"playing"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new root for each row, so no row reads the record of the one before it.
    testsupport::TemporaryDeviceRoot root;
    const platform::ScopedFixedClock clock(platform::Date(800000000));
    NowPlayingWidgetStore::save(testsupport::makeSnapshot({.title = row.title,
                                                           .artist = artist,
                                                           .isPlaying = row.isPlaying,
                                                           .isStarred = row.isStarred}));
    // A new member for each row too, so its timeline is its first and no kept entry plays a part.
    const WidgetBundleMember member = NowPlayingWidget();
    const auto entry = member.timeline(WidgetFamily::systemSmall).entries.at(0);
    EXPECT_EQ(entry.title, row.shownTitle);
    EXPECT_EQ(entry.subtitle, std::string(1024, 'a') + "…");
    EXPECT_EQ(entry.status, row.status);
    // No artwork was saved in this root, so the entry must report no cover; the earlier test, with
    // bytes stored, expects true.
    EXPECT_FALSE(entry.hasCover);
  }
}

}  // namespace
}  // namespace melodrift
