#include <gtest/gtest.h>

#include <functional>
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
#include "platform/foundation/JSONError.h"
#include "platform/toolkit/ViewArchive.h"
#include "platform/widgets/WidgetEnvironment.h"

namespace melodrift {
namespace {

using platform::WidgetBundleMember;
using platform::WidgetFamily;

NowPlayingWidgetEntry playingEntry() {
  return NowPlayingWidgetEntry(
      platform::Date(800000000),
      NowPlayingWidgetSnapshot("Tidal Lines", "The Harbour Set", "Low Water", true, 12, 200,
                               platform::Date(799999990), false,
                               {UpcomingTrackSnapshot("Next One", "Someone")}, "Hi-Res"),
      platform::Data::fromString("not an image"));
}

TEST(WidgetBundleTest, OffersFourMembersInOrder) {
  const std::vector<WidgetBundleMember> members = MelodriftWidgetBundle().body();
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
  EXPECT_EQ(configuration.descriptionKey(),
            platform::LocalizedStringKey(
                "Interactive playback controls, cover art, and live progress."));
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
    platform::ScopedWidgetEnvironment environment(
        platform::WidgetEnvironment{.widgetFamily = row.family});
    // The same root whatever the family: the entry, unchanged, in NowPlayingWidgetView.
    EXPECT_EQ(NowPlayingWidget::content(entry).entry, entry);
    EXPECT_EQ(configuration.content()(entry), row.expected());
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " through the bundle member");
    const auto entryJson = platform::TimelineEntryCoding<NowPlayingWidgetEntry>::encode(entry);
    platform::ScopedWidgetEnvironment environment(
        platform::WidgetEnvironment{.widgetFamily = row.family});
    EXPECT_EQ(member.view(row.family, entryJson), platform::encodeViewArchive(row.expected()));
  }
}

TEST(WidgetBundleTest, EntriesCrossTheProcessBoundaryUnchanged) {
  using Coding = platform::TimelineEntryCoding<NowPlayingWidgetEntry>;
  const NowPlayingWidgetEntry withArtwork = playingEntry();
  const NowPlayingWidgetEntry withoutArtwork(withArtwork.date(), withArtwork.snapshot(),
                                             std::nullopt);
  EXPECT_EQ(Coding::decode(Coding::encode(withArtwork)), withArtwork);
  EXPECT_EQ(Coding::decode(Coding::encode(withoutArtwork)), withoutArtwork);
  EXPECT_FALSE(Coding::encode(withoutArtwork).contains("artworkData"));

  platform::Properties badArtwork = Coding::encode(withArtwork);
  badArtwork["artworkData"] = "not base64!";
  platform::Properties badSnapshot = Coding::encode(withArtwork);
  badSnapshot["snapshot"].erase("isPlaying");
  for (const auto& bad : {badArtwork, badSnapshot, platform::Properties::object()}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_THROW(Coding::decode(bad), platform::DecodingError);
  }
}

}  // namespace
}  // namespace melodrift
