/*
 * Runs ExtensionClient against child processes and checks what comes back over the widget
 * protocol. One group of tests starts the built extension on a temporary device root, saves a
 * snapshot and artwork there, then asks for the bundle, timelines, views, controls and intents.
 * The other starts a helper program that fails in a way picked by the requested kind, or a path
 * where there is no program. A view is asked for with an entry from an earlier timeline, and that
 * entry holds only for the process that gave it, so tests that kill or crash the child look at its
 * pid and ask afresh.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/toolkit/ViewArchive.h"
#include "platform/widgets/WidgetProtocol.h"
#include "shared/NowPlayingWidgetSnapshot.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/platform/imaging/ImageFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"
#include "widget-host/process/ExtensionClient.h"

namespace platform {
namespace {

// Whether `text` holds `part`, printing both when it does not.
::testing::AssertionResult contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not contain \"" << part << "\"";
}

// The order counts: the bundle test compares this list with the announced families element by
// element. The view tests also take their expected number of distinct trees from it.
const std::vector<WidgetFamily> kSixFamilies{
    WidgetFamily::systemSmall,          WidgetFamily::systemMedium,
    WidgetFamily::systemLarge,          WidgetFamily::accessoryCircular,
    WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline};

// Gives each test a device root of its own, a saved track with artwork, and a client for the built
// extension. The order of the members is needed: root_ comes before client_, so its path exists
// when options() reads it during construction, and the client is destroyed before the root is.
class RealExtensionTest : public ::testing::Test {
 protected:
  RealExtensionTest() : client_(options()) {
    // Saved before a test can send its first request, so the first timeline already has this
    // track. The tests look for its title and artist and for the statuses that follow from
    // isPlaying and isStarred.
    melodrift::NowPlayingWidgetStore::save(testsupport::makeSnapshot(
        {.title = "Tidal Lines",
         .artist = "The Harbour Set",
         .album = "Low Water",
         .isPlaying = true,
         .elapsed = 12,
         .updatedAt = Date::now(),
         .isStarred = true,
         .upcomingTracks = {melodrift::UpcomingTrackSnapshot("Next One", "Someone")},
         .formatBadge = "Hi-Res"}));
    melodrift::NowPlayingWidgetStore::saveArtworkData(artwork_);
  }

  ExtensionClient::Options options() const {
    ExtensionClient::Options made;
    made.executable = testsupport::binaryDirectory() + "/extension/melodrift-widget";
    // Hands the child the same device root, so that it reads what this process saves.
    made.environment = {{"MELODRIFT_DEVICE_ROOT", root_.path()}};
    return made;
  }

  testsupport::TemporaryDeviceRoot root_;
  // These bytes are no picture, yet the timeline test still expects hasCover and a view for every
  // family: an undecodable cover must not cost the widget its view.
  const Data artwork_ = Data::fromString("not really a JPEG");
  ExtensionClient client_;
};

TEST_F(RealExtensionTest, AnnouncesTheBundleInOrder) {
  const auto members = client_.bundle();
  ASSERT_TRUE(members) << members.error;
  // One widget and three controls. This must hold before the members are taken by index below.
  ASSERT_EQ(members.value->size(), 4u);
  const auto& widget = members.value->front();
  EXPECT_EQ(widget.kind, "NowPlayingWidget");
  EXPECT_EQ(widget.type, ExtensionBundleMember::Type::widget);
  EXPECT_EQ(widget.displayName, "Now Playing");
  EXPECT_EQ(widget.families, kSixFamilies);
  for (std::size_t index = 1; index < 4; ++index) {
    EXPECT_EQ((*members.value)[index].type, ExtensionBundleMember::Type::control);
  }
  // Just a part of each kind is compared, so whatever stands before the dot is left open.
  EXPECT_TRUE(contains((*members.value)[1].kind, ".playPauseControl"));
  EXPECT_TRUE(contains((*members.value)[2].kind, ".skipNextControl"));
  EXPECT_TRUE(contains((*members.value)[3].kind, ".shuffleControl"));
}

// A killed child stays a zombie until its parent reaps it.
bool exitedOrGone(pid_t pid) {
  const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
  // The line reads like "4242 (name) Z 1 ...". The name may itself hold spaces or brackets, so the
  // state is looked for after the last ')'. Text without a ')' counts as a process that is gone.
  const auto end = stat.rfind(')');
  return end == std::string::npos || stat.compare(end + 1, 3, " Z ") == 0;
}

TEST_F(RealExtensionTest, GivesTheTimelineAndAViewOfEachFamily) {
  const auto timeline = client_.timeline("NowPlayingWidget", WidgetFamily::systemMedium);
  ASSERT_TRUE(timeline) << timeline.error;
  // The later front() calls need an entry to be there, so the test stops here if the count is
  // wrong.
  ASSERT_EQ(timeline.value->entries.size(), 1u);
  const ExtensionTimelineEntry& entry = timeline.value->entries.front();
  EXPECT_EQ(entry.title, "Tidal Lines");
  EXPECT_EQ(entry.subtitle, "The Harbour Set");
  EXPECT_EQ(entry.status, (std::vector<std::string>{"playing", "starred"}));
  // The cover stays in the extension: the host learns that there is one.
  EXPECT_TRUE(entry.hasCover);
  // The reload time is counted from the entry's own date, not from this process's clock, so the
  // time the request took does not matter.
  EXPECT_EQ(timeline.value->policy,
            TimelineReloadPolicy::after(entry.date.addingTimeInterval(300)));

  // Equal dumps fall together in a set, so it reaches six only if no two families gave the same
  // tree.
  std::set<std::string> trees;
  for (WidgetFamily family : kSixFamilies) {
    SCOPED_TRACE(toString(family));
    const auto view =
        client_.view("NowPlayingWidget", family, entry,
                     ExtensionDisplay::of(DeviceGeometry::standard().family(family), 3));
    ASSERT_TRUE(view) << view.error;
    trees.insert(encodeViewArchive(*view.value).dump());
  }
  EXPECT_EQ(trees.size(), kSixFamilies.size()) << "each family has a view of its own";

  // A request the dead extension never read goes to a fresh one at once. After that restart the
  // old entry has no view; the new timeline's has.
  const pid_t before = client_.pid();
  ::kill(before, SIGKILL);
  // The signal is sent without waiting for the death. Going on too early could let the old process
  // still take the next request. The client has not reaped its child yet, so a zombie has to count
  // as dead.
  ASSERT_TRUE(
      testsupport::eventually([&] { return exitedOrGone(before); }, std::chrono::seconds(10)));
  const auto again = client_.timeline("NowPlayingWidget", WidgetFamily::systemMedium);
  ASSERT_TRUE(again) << again.error;
  EXPECT_NE(client_.pid(), before);
  const ExtensionDisplay small = ExtensionDisplay::of(DeviceGeometry::standard().small, 3);
  // This entry came from the killed process. The fresh one must refuse it with advice to ask
  // again, instead of drawing some entry of its own.
  const auto stale = client_.view("NowPlayingWidget", WidgetFamily::systemSmall, entry, small);
  ASSERT_FALSE(stale);
  EXPECT_TRUE(contains(stale.error, "ask for a timeline again"));
  EXPECT_TRUE(client_.view("NowPlayingWidget", WidgetFamily::systemSmall,
                           again.value->entries.front(), small));
}

// The sides of every bitmap in an archived tree.
void collectBitmaps(const Properties& node, std::vector<std::pair<int, int>>& sides,
                    std::vector<std::string>& forms) {
  // Walks the tree depth first and appends to both lists together, so the same index in sides and
  // forms means the same bitmap. Nothing is cleared, so callers pass empty lists. A "bitmap" that
  // is not an object is not counted, while one without a width or height makes at() throw.
  if (node.is_object()) {
    if (const auto bitmap = node.find("bitmap"); bitmap != node.end() && bitmap->is_object()) {
      sides.emplace_back(bitmap->at("width").get<int>(), bitmap->at("height").get<int>());
      // Any bitmap without a "jpeg" member is put down as "png"; its other members are not looked
      // at.
      forms.push_back(bitmap->contains("jpeg") ? "jpeg" : "png");
    }
  }
  if (node.is_structured()) {
    for (const Properties& child : node) collectBitmaps(child, sides, forms);
  }
}

TEST_F(RealExtensionTest, ACoverOfAnySizeGivesADrawnWidgetWithNoMorePixelsThanItShows) {
  // A 2000×2000 cover grown to each file size with comment segments is drawn;
  // a file past the store's bound reads as no cover, and the widget shows its
  // placeholder with its title and controls all the same.
  const Data picture = imagefixtures::gradientJpeg(2000);
  // One byte over the limit, the smallest size that must be turned away.
  const std::size_t pastTheBound = melodrift::NowPlayingWidgetStore::kMaximumArtworkBytes + 1;
  const struct {
    std::size_t bytes;
    bool drawn;
  } covers[] = {{picture.size(), true},
                {6'000'000, true},
                {20'000'000, true},
                {50'000'000, true},
                {pastTheBound, false}};
  for (const auto& cover : covers) {
    SCOPED_TRACE(cover.bytes);
    if (cover.drawn) {
      melodrift::NowPlayingWidgetStore::saveArtworkData(
          imagefixtures::paddedJpeg(picture, cover.bytes));
    } else {
      // Sparse: only its size matters, and it is never read.
      const std::string path = melodrift::NowPlayingWidgetStore::artworkURL()->path();
      // Stretches the artwork file that the row before left in place, so this row relies on a file
      // having been saved already.
      std::filesystem::resize_file(path, cover.bytes);
    }
    // Asked again for each cover, after the file has changed, so that the entry tells of this
    // cover and not the last one.
    const auto timeline = client_.timeline("NowPlayingWidget", WidgetFamily::systemSmall);
    ASSERT_TRUE(timeline) << timeline.error;
    const ExtensionTimelineEntry& entry = timeline.value->entries.at(0);
    EXPECT_EQ(entry.hasCover, cover.drawn);
    for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemLarge}) {
      SCOPED_TRACE(toString(family));
      const FamilyGeometry& geometry = DeviceGeometry::standard().family(family);
      const auto view =
          client_.view("NowPlayingWidget", family, entry, ExtensionDisplay::of(geometry, 3));
      ASSERT_TRUE(view) << view.error;
      const Properties archive = encodeViewArchive(*view.value);
      const std::string text = archive.dump();
      EXPECT_TRUE(contains(text, "Tidal Lines"));
      EXPECT_TRUE(contains(text, "TogglePlaybackIntent"));
      std::vector<std::pair<int, int>> sides;
      std::vector<std::string> forms;
      collectBitmaps(archive, sides, forms);
      // A drawn cover is the only bitmap in the tree, and the placeholder brings none. The loop
      // must go on to the next family in that case, because front() of an empty list is undefined.
      ASSERT_EQ(sides.size(), cover.drawn ? 1u : 0u);
      if (!cover.drawn) continue;
      // The small widget fills itself with the cover, the large one a 90-point tile.
      const int expected = family == WidgetFamily::systemSmall
                               ? static_cast<int>(std::ceil(geometry.widthPoints * 3 - 1e-6))
                               : 270;
      EXPECT_EQ(sides.front(), std::make_pair(expected, expected));
      EXPECT_EQ(forms.front(), "jpeg");
    }
  }
}

TEST_F(RealExtensionTest, ACoverOfAnyShapeFillsItsTileAtEveryScaleAndTheViewStays) {
  // A cover that is not square once made the host refuse the whole view.
  // Whatever its shape, what crosses is the centred square the fill shows,
  // at the drawn size or at the cover's own when that is smaller.
  const struct {
    // The shapes run from a single pixel through narrow strips both ways to 2000×1999, which
    // misses being square by one pixel.
    int width, height;
  } shapes[] = {{1, 1},       {601, 600}, {640, 480}, {1200, 400}, {1920, 1080},
                {1080, 1920}, {40, 800},  {800, 40},  {2000, 1999}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
    melodrift::NowPlayingWidgetStore::saveArtworkData(imagefixtures::makeJpeg(
        {.width = shape.width, .height = shape.height}, [&](int y, std::uint8_t* row) {
          // Red grows with x and green with y, three bytes to a pixel. The quotient stays below
          // 255 because x is less than the width: the last column of 1920 gives 1919 * 255 / 1920
          // = 254.
          for (int x = 0; x < shape.width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x * 255 / shape.width);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / shape.height);
            row[x * 3 + 2] = 80;
          }
        }));
    // One entry serves all nine views of a shape, though the timeline was asked for the small
    // family alone.
    const auto timeline = client_.timeline("NowPlayingWidget", WidgetFamily::systemSmall);
    ASSERT_TRUE(timeline) << timeline.error;
    for (const WidgetFamily family :
         {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
      const FamilyGeometry& geometry = DeviceGeometry::standard().family(family);
      // The side of the square that shows the cover, in points: the whole width in the small
      // family, a fixed tile in the other two.
      const double tilePoints = family == WidgetFamily::systemSmall    ? geometry.widthPoints
                                : family == WidgetFamily::systemMedium ? 104
                                                                       : 90;
      for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(std::string(toString(family)) + " @" + std::to_string(scale) + "x");
        const auto view = client_.view("NowPlayingWidget", family, timeline.value->entries.at(0),
                                       ExtensionDisplay::of(geometry, scale));
        ASSERT_TRUE(view) << view.error;
        const Properties archive = encodeViewArchive(*view.value);
        EXPECT_TRUE(contains(archive.dump(), "Tidal Lines"));
        std::vector<std::pair<int, int>> sides;
        std::vector<std::string> forms;
        collectBitmaps(archive, sides, forms);
        ASSERT_EQ(sides.size(), 1u);
        // The smaller of the drawn size and the cover's shorter side, as a cover is never enlarged
        // before it crosses. In the large family at 3x the tile is 270 pixels: 640×480 gives 270,
        // but 800×40 gives 40.
        const int side = std::min(static_cast<int>(std::ceil(tilePoints * scale - 1e-6)),
                                  std::min(shape.width, shape.height));
        EXPECT_EQ(sides.front(), std::make_pair(side, side));
      }
    }
  }
}

TEST_F(RealExtensionTest, OffersControlsAndRunsIntents) {
  const auto controls = client_.controls();
  ASSERT_TRUE(controls) << controls.error;
  // The indexes below rely on three controls, which come in the same order as in the bundle.
  ASSERT_EQ(controls.value->size(), 3u);
  EXPECT_EQ((*controls.value)[0].intentTypeName, "TogglePlaybackIntent");
  EXPECT_EQ((*controls.value)[1].intentTypeName, "SkipNextIntent");
  EXPECT_EQ((*controls.value)[2].intentTypeName, "ToggleShuffleIntent");
  EXPECT_EQ((*controls.value)[0].displayName, "Play / Pause");
  // The pointer is null when the label is some other primitive, so it is checked before use.
  const auto* label = (*controls.value)[0].label.as<primitive::Label>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->systemImage, "playpause.fill");

  // None of the three controls carries this intent, so an intent can be performed without being
  // offered as a control.
  const auto performed = client_.perform("ToggleStarCurrentTrackIntent");
  ASSERT_TRUE(performed) << performed.error;
  EXPECT_EQ(performed.value->deliveredTypeName, "ToggleStarCurrentTrackIntent");
}

TEST_F(RealExtensionTest, RefusesBadRequestsAndKeepsServing) {
  // A first good request makes sure that a process is running, so that its pid can be compared
  // after each bad line.
  ASSERT_TRUE(client_.bundle());
  const pid_t pid = client_.pid();
  // No timeline has been given when the rows naming entry 1 run, yet the expected complaint is
  // about the scale or the width: numbers are checked before the entry is looked up. The last row
  // is blanks ten bytes past the message limit, so its length is what gets refused.
  const struct {
    const char* name;
    std::string line;
    const char* error;
  } rows[] = {
      {"not JSON", "{\"id\": 1, \"op\":", "request is not JSON"},
      {"no id", R"({"op":"controls"})", "integer \"id\""},
      {"unknown op", R"({"id":7,"op":"dance"})", "unknown op \"dance\""},
      {"unknown kind", R"({"id":8,"op":"timeline","kind":"Nope","family":"systemSmall"})",
       "no widget of kind \"Nope\""},
      {"unknown family", R"({"id":9,"op":"timeline","kind":"NowPlayingWidget","family":"huge"})",
       "unknown widget family"},
      {"an entry sent back",
       R"({"id":10,"op":"view","kind":"NowPlayingWidget","family":"systemSmall","entry":{"date":1}})",
       "the id a timeline gave an entry"},
      {"an entry never given",
       R"({"id":12,"op":"view","kind":"NowPlayingWidget","family":"systemSmall","entry":999})",
       "no entry 999 is kept"},
      {"a scale out of range",
       R"({"id":13,"op":"view","kind":"NowPlayingWidget","family":"systemSmall","entry":1,"scale":1e9})",
       "\"scale\" is not a number"},
      {"a size that is not one",
       R"({"id":14,"op":"view","kind":"NowPlayingWidget","family":"systemSmall","entry":1,"size":{"width":-5}})",
       "\"width\" is not a number"},
      {"unknown intent", R"({"id":11,"op":"perform","intent":"rm -rf"})", "rm -rf"},
      {"over-long line", std::string(kMaximumWidgetMessageBytes + 10, ' '), "line limit"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The line goes out as written, past the typed methods, which could not form most of these. A
    // refusal is still a readable reply, so the exchange itself succeeds and the fault shows in
    // "ok" and "error".
    const auto reply = client_.exchange(row.line);
    ASSERT_TRUE(reply) << reply.error;
    EXPECT_EQ(reply.value->at("ok"), false);
    EXPECT_TRUE(contains(reply.value->at("error").get<std::string>(), row.error));
    // The same pid after every row shows that the process neither died nor was quietly replaced.
    EXPECT_EQ(client_.pid(), pid) << "the extension goes on serving";
  }
  EXPECT_TRUE(client_.timeline("NowPlayingWidget", WidgetFamily::systemSmall));
}

TEST_F(RealExtensionTest, ExitsWithZeroWhenItsInputCloses) {
  // There has to be a running child before its input can be closed.
  ASSERT_TRUE(client_.bundle());
  const auto status = client_.close();
  ASSERT_TRUE(status) << status.error;
  EXPECT_EQ(*status.value, 0);
}

// Each row goes through a good request, a faulty one and another good one on the same client. The
// fault must come back as an error that names it, and must leave the client able to start a new
// process.
TEST(MisbehavingExtensionTest, ReportsEachFaultAndStartsAfresh) {
  ExtensionClient::Options options;
  options.executable = MISBEHAVING_EXTENSION_PATH;
  // Long enough for a fresh process to start on a loaded machine, short enough for the hang.
  options.timeLimit = std::chrono::milliseconds(1000);
  ExtensionClient client(options);
  // The kind tells the helper how to fail. Signal 6 is SIGABRT on Linux, and the 1000 ms in the
  // second message is the time limit set above, so the two must change together.
  const struct {
    const char* kind;
    const char* error;
  } rows[] = {
      {"crash", "extension was killed by signal 6"},
      {"hang", "extension did not reply within 1000 ms; it was stopped"},
      {"garbage", "extension sent an unreadable reply"},
      {"huge", "extension sent an unreadable reply: a line over the"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    ASSERT_TRUE(client.timeline("ok", WidgetFamily::systemSmall));
    const pid_t before = client.pid();
    const auto failed = client.timeline(row.kind, WidgetFamily::systemSmall);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(contains(failed.error, row.error));
    // A pid of -1 means that the client has no process. It drops the child after any of these
    // faults, even one that only sent garbage.
    EXPECT_EQ(client.pid(), -1) << "the faulty process is gone";
    const auto again = client.timeline("ok", WidgetFamily::systemSmall);
    ASSERT_TRUE(again) << again.error;
    EXPECT_NE(client.pid(), before) << "a fresh process serves the next request";
  }
}

TEST(ExtensionClientTest, SendsTheFirstRequestOfANewExtensionBeforeReadingItsAnnouncement) {
  ExtensionClient::Options options;
  options.executable = MISBEHAVING_EXTENSION_PATH;
  options.environment = {{"MISBEHAVING_ANNOUNCE_LATE", "1"}};
  options.timeLimit = std::chrono::milliseconds(2000);
  ExtensionClient client(options);
  // The crash at the end of each round takes the process away, so the second round checks the same
  // order of events on a restart.
  for (int start = 0; start < 2; ++start) {
    const auto timeline = client.timeline("ok", WidgetFamily::systemSmall);
    ASSERT_TRUE(timeline) << timeline.error;
    EXPECT_TRUE(timeline.value->entries.empty());
    // The announcement must still be at hand after a timeline reply has been read.
    const auto members = client.bundle();
    ASSERT_TRUE(members) << members.error;
    ASSERT_EQ(members.value->size(), 1u);
    EXPECT_EQ(members.value->front().kind, "ok");
    ASSERT_FALSE(client.timeline("crash", WidgetFamily::systemSmall));
  }
}

TEST(MisbehavingExtensionTest, AReplyOfAMillionKeysIsDealtWithWithinTheTimeLimit) {
  ExtensionClient::Options options;
  options.executable = MISBEHAVING_EXTENSION_PATH;
  // The time limit is left at its default, which the error text below gives as 10000 ms.
  ExtensionClient client(options);
  for (const char* kind : {"manykeys", "manykeysentry"}) {
    SCOPED_TRACE(kind);
    const auto start = std::chrono::steady_clock::now();
    const auto timeline = client.timeline(kind, WidgetFamily::systemSmall);
    const auto took = std::chrono::steady_clock::now() - start;
    // Read in well under a second here; a loaded machine may run out of time,
    // which must then be reported as such, and on time.
    EXPECT_LT(took, options.timeLimit + std::chrono::seconds(1));
    if (timeline) {
      EXPECT_EQ(timeline.value->entries.size(), std::string(kind) == "manykeys" ? 0u : 1u);
    } else {
      EXPECT_TRUE(contains(timeline.error, "could not be read within 10000 ms"));
    }
    // Whether the reply was read or given up on, the client must serve the next request.
    const auto again = client.timeline("ok", WidgetFamily::systemSmall);
    EXPECT_TRUE(again) << again.error;
  }
}

TEST(MisbehavingExtensionTest, RefusesATreeBeyondTheDepthLimit) {
  ExtensionClient::Options options;
  options.executable = MISBEHAVING_EXTENSION_PATH;
  ExtensionClient client(options);
  const auto timeline = client.timeline("deep", WidgetFamily::systemSmall);
  // The timeline itself must be accepted, as the entry is needed to ask for the view. The size is
  // read only when there is a value.
  ASSERT_TRUE(timeline && timeline.value->entries.size() == 1u);
  const auto view = client.view("deep", WidgetFamily::systemSmall, timeline.value->entries.front(),
                                {.widthPoints = 158, .heightPoints = 158, .scale = 3});
  ASSERT_FALSE(view);
  EXPECT_TRUE(contains(view.error, "the view is refused"));
}

// With no program at the path, the failure must come back as an error naming that path, from the
// first request that needs a process.
TEST(ExtensionClientTest, ReportsAnExtensionThatCannotStart) {
  ExtensionClient::Options options;
  options.executable = "/nonexistent/melodrift-widget";
  ExtensionClient client(options);
  const auto members = client.bundle();
  ASSERT_FALSE(members);
  EXPECT_TRUE(contains(members.error, "cannot start the extension /nonexistent/melodrift-widget"));
}

}  // namespace
}  // namespace platform
