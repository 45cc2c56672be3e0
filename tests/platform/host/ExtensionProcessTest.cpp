/*
 * Drives ExtensionClient against real child processes. The RealExtensionTest cases save a snapshot
 * and artwork under a temporary device root, then ask the built widget extension for its bundle,
 * timelines, views, controls and intents, and send it bad requests. The MisbehavingExtensionTest
 * cases use a helper program whose fault is picked by the widget kind in the request, and check
 * the error text and the recovery afterwards. Results are tested for success before their value is
 * read, and process ids show whether the same process went on or a new one took over.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/host/process/ExtensionClient.h"
#include "platform/toolkit/ViewArchive.h"
#include "platform/widgets/WidgetProtocol.h"
#include "shared/NowPlayingWidgetSnapshot.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

// Whether `text` holds `part`, printing both when it does not.
::testing::AssertionResult contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not contain \"" << part << "\"";
}

// The order matters: the bundle test compares this whole vector with the families the extension
// announces.
const std::vector<WidgetFamily> kSixFamilies{
    WidgetFamily::systemSmall,       WidgetFamily::systemMedium,
    WidgetFamily::systemLarge,       WidgetFamily::accessoryCircular,
    WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline};

class RealExtensionTest : public ::testing::Test {
 protected:
  // options() runs while members are still being initialised and reads root_, which works only
  // because root_ is declared before client_. The snapshot and artwork are saved in the
  // constructor body, before a test can send its first request.
  RealExtensionTest() : client_(options()) {
    melodrift::NowPlayingWidgetStore::save(melodrift::NowPlayingWidgetSnapshot(
        "Tidal Lines", "The Harbour Set", "Low Water", true, 12, 200, Date::now(), true,
        {melodrift::UpcomingTrackSnapshot("Next One", "Someone")}, "Hi-Res"));
    melodrift::NowPlayingWidgetStore::saveArtworkData(artwork_);
  }

  ExtensionClient::Options options() const {
    ExtensionClient::Options made;
    made.executable = testsupport::binaryDirectory() + "/extension/melodrift-widget";
    // Points the child at this test's own temporary root, so it reads the state saved above.
    made.environment = {{"MELODRIFT_DEVICE_ROOT", root_.path()}};
    return made;
  }

  testsupport::TemporaryDeviceRoot root_;
  const Data artwork_ = Data::fromString("not really a JPEG");
  ExtensionClient client_;
};

TEST_F(RealExtensionTest, AnnouncesTheBundleInOrder) {
  const auto members = client_.bundle();
  ASSERT_TRUE(members) << members.error;
  // One widget comes first, then three controls; the fixed indices below rely on this size check.
  ASSERT_EQ(members.value->size(), 4u);
  const auto& widget = members.value->front();
  EXPECT_EQ(widget.kind, "NowPlayingWidget");
  EXPECT_EQ(widget.type, ExtensionBundleMember::Type::widget);
  EXPECT_EQ(widget.displayName, "Now Playing");
  EXPECT_EQ(widget.families, kSixFamilies);
  for (std::size_t index = 1; index < 4; ++index) {
    EXPECT_EQ((*members.value)[index].type, ExtensionBundleMember::Type::control);
  }
  // Only the ending of each control's kind is looked for, since a prefix stands before the dot.
  EXPECT_TRUE(contains((*members.value)[1].kind, ".playPauseControl"));
  EXPECT_TRUE(contains((*members.value)[2].kind, ".skipNextControl"));
  EXPECT_TRUE(contains((*members.value)[3].kind, ".shuffleControl"));
}

TEST_F(RealExtensionTest, GivesTheTimelineAndAViewOfEachFamily) {
  const auto timeline = client_.timeline("NowPlayingWidget", WidgetFamily::systemMedium);
  ASSERT_TRUE(timeline) << timeline.error;
  ASSERT_EQ(timeline.value->entries.size(), 1u);
  const ExtensionTimelineEntry& entry = timeline.value->entries.front();
  EXPECT_EQ(entry.snapshot.at("title"), "Tidal Lines");
  EXPECT_EQ(entry.snapshot.at("formatBadge"), "Hi-Res");
  EXPECT_EQ(entry.artworkData, artwork_);
  // The reload time is derived from the entry's own date, 300 seconds later, so the check does not
  // depend on when the test runs.
  EXPECT_EQ(timeline.value->policy, TimelineReloadPolicy::after(entry.date.addingTimeInterval(300)));

  // A set drops duplicates, so it reaches six members only if no two families encode to the same
  // text. Each view is built from the same entry, which leaves the family as the only input that
  // varies.
  std::set<std::string> trees;
  for (WidgetFamily family : kSixFamilies) {
    SCOPED_TRACE(toString(family));
    const auto view = client_.view("NowPlayingWidget", family, entry);
    ASSERT_TRUE(view) << view.error;
    trees.insert(encodeViewArchive(*view.value).dump());
  }
  EXPECT_EQ(trees.size(), kSixFamilies.size()) << "each family has a view of its own";
}

TEST_F(RealExtensionTest, OffersControlsAndRunsIntents) {
  const auto controls = client_.controls();
  ASSERT_TRUE(controls) << controls.error;
  ASSERT_EQ(controls.value->size(), 3u);
  EXPECT_EQ((*controls.value)[0].intentTypeName, "TogglePlaybackIntent");
  EXPECT_EQ((*controls.value)[1].intentTypeName, "SkipNextIntent");
  EXPECT_EQ((*controls.value)[2].intentTypeName, "ToggleShuffleIntent");
  EXPECT_EQ((*controls.value)[0].displayName, "Play / Pause");
  // as() gives a pointer, which must be checked before systemImage is read through it.
  const auto* label = (*controls.value)[0].label.as<primitive::Label>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->systemImage, "playpause.fill");

  const auto performed = client_.perform("ToggleStarCurrentTrackIntent");
  ASSERT_TRUE(performed) << performed.error;
  EXPECT_EQ(performed.value->deliveredTypeName, "ToggleStarCurrentTrackIntent");
}

TEST_F(RealExtensionTest, RefusesBadRequestsAndKeepsServing) {
  // The first request makes sure a process is running, so that the pid kept here is a real one to
  // compare with after each refusal.
  ASSERT_TRUE(client_.bundle());
  const pid_t pid = client_.pid();
  const struct {
    const char* name;
    std::string line;
    // A fragment of the expected message, not the whole of it.
    const char* error;
  } rows[] = {
      {"not JSON", "{\"id\": 1, \"op\":", "request is not JSON"},
      {"no id", R"({"op":"controls"})", "integer \"id\""},
      {"unknown op", R"({"id":7,"op":"dance"})", "unknown op \"dance\""},
      {"unknown kind", R"({"id":8,"op":"timeline","kind":"Nope","family":"systemSmall"})",
       "no widget of kind \"Nope\""},
      {"unknown family", R"({"id":9,"op":"timeline","kind":"NowPlayingWidget","family":"huge"})",
       "unknown widget family"},
      {"unreadable entry",
       R"({"id":10,"op":"view","kind":"NowPlayingWidget","family":"systemSmall","entry":{"date":1}})",
       "entry is unreadable"},
      {"unknown intent", R"({"id":11,"op":"perform","intent":"rm -rf"})", "rm -rf"},
      {"over-long line", std::string(kMaximumWidgetMessageBytes + 10, ' '), "line limit"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // exchange() sends the line as it stands, so malformed requests that the typed methods would
    // not build can reach the extension. A refusal is still a successful exchange: the reply
    // arrives, with "ok" false and an "error" text.
    const auto reply = client_.exchange(row.line);
    ASSERT_TRUE(reply) << reply.error;
    EXPECT_EQ(reply.value->at("ok"), false);
    EXPECT_TRUE(contains(reply.value->at("error").get<std::string>(), row.error));
    EXPECT_EQ(client_.pid(), pid) << "the extension goes on serving";
  }
  // A normal request after the over-long line shows that the extension found the start of the next
  // message again.
  EXPECT_TRUE(client_.timeline("NowPlayingWidget", WidgetFamily::systemSmall));
}

TEST_F(RealExtensionTest, ExitsWithZeroWhenItsInputCloses) {
  ASSERT_TRUE(client_.bundle());
  // A process ended by a signal or an error code would not give the 0 expected here.
  const auto status = client_.close();
  ASSERT_TRUE(status) << status.error;
  EXPECT_EQ(*status.value, 0);
}

TEST(MisbehavingExtensionTest, ReportsEachFaultAndStartsAfresh) {
  ExtensionClient::Options options;
  options.executable = MISBEHAVING_EXTENSION_PATH;
  // Keeps the "hang" row short; its expected message names the same 300 ms, so the two must change
  // together.
  options.timeLimit = std::chrono::milliseconds(300);
  ExtensionClient client(options);
  const struct {
    const char* kind;
    const char* error;
  } rows[] = {
      {"crash", "extension was killed by signal 6"},
      {"hang", "extension did not reply within 300 ms; it was stopped"},
      {"garbage", "extension sent an unreadable reply"},
      {"huge", "extension sent an unreadable reply: a line over the"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    // A good request first, so that each fault hits a running process and `before` holds its pid.
    ASSERT_TRUE(client.timeline("ok", WidgetFamily::systemSmall));
    const pid_t before = client.pid();
    const auto failed = client.timeline(row.kind, WidgetFamily::systemSmall);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(contains(failed.error, row.error));
    // A pid of -1 means no process is held; the next request then has to start one.
    EXPECT_EQ(client.pid(), -1) << "the faulty process is gone";
    const auto again = client.timeline("ok", WidgetFamily::systemSmall);
    ASSERT_TRUE(again) << again.error;
    EXPECT_NE(client.pid(), before) << "a fresh process serves the next request";
  }
}

// The time limit is left at its default, which the message expected below puts at 10000 ms.
TEST(MisbehavingExtensionTest, AReplyOfAMillionKeysIsDealtWithWithinTheTimeLimit) {
  ExtensionClient::Options options;
  options.executable = MISBEHAVING_EXTENSION_PATH;
  ExtensionClient client(options);
  for (const char* kind : {"manykeys", "manykeysentry"}) {
    SCOPED_TRACE(kind);
    const auto start = std::chrono::steady_clock::now();
    const auto timeline = client.timeline(kind, WidgetFamily::systemSmall);
    // Measured around the whole call, so the time spent reading the reply counts as well as the
    // wait for it. One second of slack is allowed past the limit.
    const auto took = std::chrono::steady_clock::now() - start;
    // Read in well under a second here; a loaded machine may run out of time,
    // which must then be reported as such, and on time.
    EXPECT_LT(took, options.timeLimit + std::chrono::seconds(1));
    if (timeline) {
      // Both replies are readable: "manykeys" yields a timeline without entries, "manykeysentry"
      // one with a single entry.
      EXPECT_EQ(timeline.value->entries.size(), std::string(kind) == "manykeys" ? 0u : 1u);
    } else {
      EXPECT_TRUE(contains(timeline.error, "could not be read within 10000 ms"));
    }
    // Whether the reply was read or timed out, the client must be able to serve the next request.
    const auto again = client.timeline("ok", WidgetFamily::systemSmall);
    EXPECT_TRUE(again) << again.error;
  }
}

TEST(MisbehavingExtensionTest, RefusesATreeBeyondTheDepthLimit) {
  ExtensionClient::Options options;
  options.executable = MISBEHAVING_EXTENSION_PATH;
  ExtensionClient client(options);
  // The entry is as bare as it can be, with no properties and no artwork, so the depth of the
  // returned tree is what the refusal is about.
  const auto view = client.view("deep", WidgetFamily::systemSmall,
                                ExtensionTimelineEntry{Date(0), Properties::object(), std::nullopt});
  ASSERT_FALSE(view);
  EXPECT_TRUE(contains(view.error, "the view is refused"));
}

TEST(ExtensionClientTest, ReportsAnExtensionThatCannotStart) {
  ExtensionClient::Options options;
  // Constructing the client reports nothing; the failed start shows up as the error of the first
  // request, with the path in it.
  options.executable = "/nonexistent/melodrift-widget";
  ExtensionClient client(options);
  const auto members = client.bundle();
  ASSERT_FALSE(members);
  EXPECT_TRUE(contains(members.error, "cannot start the extension /nonexistent/melodrift-widget"));
}

}  // namespace
}  // namespace platform
