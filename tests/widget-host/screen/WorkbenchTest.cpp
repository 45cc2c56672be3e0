/*
 * Sends requests straight to the workbench's routes, with no server between, and checks statuses,
 * JSON listings, drawn pictures and what gets published. The fixture saves a playing track under a
 * temporary device root and names that root and a locale in the extension's environment, so the
 * listing and the pictures come from that track. A request passes through answer() into routes_,
 * which either responds or leaves the path to someone else. Posted records and covers land in two
 * vectors of the fixture, where the tests count and read them.
 */
#include "widget-host/screen/Workbench.h"
#include "widget-host/screen/WorkbenchRoutes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/foundation/StringTables.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

// A fixed moment for the refusal cases only: the rows that carry it are refused for another field,
// so it never has to fall on a real timeline. The drawing test takes its moments from the entries
// listing instead.
constexpr Date kNow{800000000};

class WorkbenchTest : public ::testing::Test {
 protected:
  WorkbenchTest()
      : workbench_([this](const Locale& locale) {
          ExtensionClient::Options options;
          options.executable = testsupport::binaryDirectory() + "/extension/melodrift-widget";
          // The extension must be given the same root the constructor saves into, or it would not
          // find the track that the tests expect to see listed.
          options.environment = {{"MELODRIFT_DEVICE_ROOT", root_.path()},
                                 {kLocaleVariable, locale.identifier()}};
          return ExtensionClient(std::move(options));
        }),
        routes_(workbench_, WorkbenchPublisher{[this](const WorkbenchRecord& record) {
                                                 // Recording stands in for publishing. The empty
                                                 // optional carries no error, and the tests expect
                                                 // status 200 when it is returned.
                                                 records_.push_back(record);
                                                 return std::optional<std::string>();
                                               },
                                               [this](const Data& cover) {
                                                 covers_.push_back(cover);
                                                 return std::optional<std::string>();
                                               }}) {
    // Playing at 12 of 240 seconds leaves 228 to run, so the progress bar still has room to move
    // between the first entry and the end of the timeline.
    melodrift::NowPlayingWidgetStore::save(
        testsupport::makeSnapshot({.title = "Tidal Lines",
                                   .artist = "The Harbour Set",
                                   .album = "",
                                   .isPlaying = true,
                                   .elapsed = 12,
                                   .duration = 240,
                                   // The extension's own clock dates its entries.
                                   .updatedAt = Date::now()}));
  }

  // Turns "not one of my paths" into a status the tests can compare: when route() returns no value
  // the response has status -1, which is no HTTP status and so cannot be mistaken for a refusal
  // such as 404.
  HttpResponse answer(const std::string& method, const std::string& path,
                      std::map<std::string, std::string> query = {}, std::string body = {}) {
    const auto answered =
        routes_.route(HttpRequest{method, path, std::move(query), std::move(body), 1},
                      DeviceGeometry::standard());
    return answered.value_or(HttpResponse{-1, "", "not the workbench's"});
  }
  // A failed drawing is reported with its body as the message, but the test goes on and gets that
  // body back as if it were the picture.
  std::string picture(std::map<std::string, std::string> query) {
    const HttpResponse drawn = answer("GET", "/workbench/widget.png", std::move(query));
    EXPECT_EQ(drawn.status, 200) << drawn.body;
    return drawn.body;
  }

  // Declaration order matters here. root_ comes first so that it outlives workbench_, whose
  // factory reads its path, and routes_ follows the workbench_ it is built with. The publishing
  // callbacks hold only `this`, so records_ and covers_ may come after routes_ as long as nothing
  // is published while it is being built.
  testsupport::TemporaryDeviceRoot root_;
  Workbench workbench_;
  WorkbenchRoutes routes_;
  std::vector<WorkbenchRecord> records_;
  std::vector<Data> covers_;
};

TEST_F(WorkbenchTest, EveryFamilyAndControlIsDrawnAtAnyMomentInAnyModeAndLanguage) {
  const HttpResponse listed = answer("GET", "/workbench/entries");
  ASSERT_EQ(listed.status, 200) << listed.body;
  const Properties entries = Properties::parse(listed.body);
  EXPECT_EQ(entries["families"].size(), 6U);
  // Array order counts in this comparison. The control route's index starts from zero, so with
  // three controls 2 is the last one drawn and 3 is not found.
  EXPECT_EQ(entries["controls"], Properties::parse(R"(["Play / Pause","Next Track","Shuffle"])"));
  ASSERT_FALSE(entries["entries"].empty());
  EXPECT_EQ(entries["entries"][0]["title"], "Tidal Lines");
  const double first = entries["entries"][0]["date"];
  const double until = entries["until"];
  // Fatal, because the comparison of pictures at both ends below means nothing unless the timeline
  // has some length.
  ASSERT_GT(until, first);

  const auto medium = [&](double at, std::map<std::string, std::string> more = {}) {
    // merge() keeps keys that are already present, so a family or moment passed in `more` would
    // win over these defaults.
    more.merge(
        std::map<std::string, std::string>{{"family", "systemMedium"}, {"at", std::to_string(at)}});
    return picture(std::move(more));
  };
  // The baseline for the next comparisons. The tinted and Arabic pictures are drawn at this same
  // moment, so a difference comes from the option and not from the progress bar.
  const std::string atFirst = medium(first);
  // Compared as booleans: a picture's bytes make no readable message.
  EXPECT_TRUE(medium(until) != atFirst) << "the live bar moves on along the timeline";
  EXPECT_TRUE(medium(first, {{"mode", "tinted"}}) != atFirst);
  EXPECT_TRUE(medium(first, {{"locale", "ar"}}) != atFirst);
  EXPECT_TRUE(picture({{"family", "accessoryRectangular"}, {"at", std::to_string(first)}}) !=
              picture({{"family", "accessoryRectangular"},
                       {"at", std::to_string(first)},
                       {"wallpaper", "light"}}));

  const HttpResponse inArabic = answer("GET", "/workbench/entries", {{"locale", "ar"}});
  // Only a difference is asked for, so rewording a translation does not break the test.
  EXPECT_NE(Properties::parse(inArabic.body)["controls"], entries["controls"]);
  EXPECT_EQ(answer("GET", "/workbench/control.png", {{"index", "2"}, {"locale", "de"}}).status,
            200);
}

TEST_F(WorkbenchTest, RequestsOutOfRangeAreRefusedAndOthersAreLeftToTheHomeScreen) {
  // A well-formed moment, so that each row using it is refused for its other bad field and not for
  // the time.
  const std::string at = std::to_string(kNow.timeIntervalSinceReferenceDate());
  const struct {
    const char* method;
    const char* path;
    std::map<std::string, std::string> query;
    // -1 is what answer() gives for a path the workbench does not handle, as with /state in the
    // last row.
    int status;
  } kCases[] = {
      {"GET", "/workbench/entries", {{"locale", "xx"}}, 400},
      {"GET", "/workbench/widget.png", {{"family", "systemMedium"}, {"at", "nan"}}, 400},
      {"GET", "/workbench/widget.png", {{"family", "systemMedium"}}, 400},
      {"GET", "/workbench/widget.png", {{"family", "systemHuge"}, {"at", at}}, 400},
      {"GET", "/workbench/widget.png", {{"family", "systemSmall"}, {"at", at}, {"mode", "x"}}, 400},
      {"GET",
       "/workbench/widget.png",
       {{"family", "systemSmall"}, {"at", at}, {"wallpaper", "x"}},
       400},
      {"GET",
       "/workbench/widget.png",
       {{"family", "systemSmall"}, {"at", at}, {"device", "x"}},
       400},
      {"GET", "/workbench/control.png", {{"index", "3"}}, 404},
      {"GET", "/workbench/control.png", {{"index", "-1"}}, 400},
      {"GET", "/workbench/record", {}, 404},
      {"GET", "/state", {}, -1},
  };
  for (const auto& asked : kCases) {
    EXPECT_EQ(answer(asked.method, asked.path, asked.query).status, asked.status)
        << asked.method << " " << asked.path;
  }
}

TEST_F(WorkbenchTest, AnEditIsPublishedOnlyWhenEveryFieldIsInBounds) {
  const HttpResponse published = answer("POST", "/workbench/record", {},
                                        R"({"title": "Night Ferries", "artist": "Vell Morrow",
                                            "playing": false, "elapsed": 30.5,
                                            "queue": [{"title": "Glass", "artist": "Atlas"}]})");
  EXPECT_EQ(published.status, 200) << published.body;
  // Fatal, since records_[0] is read next.
  ASSERT_EQ(records_.size(), 1U);
  EXPECT_EQ(records_[0].title, "Night Ferries");
  EXPECT_EQ(records_[0].artist, "Vell Morrow");
  EXPECT_FALSE(records_[0].playing);
  EXPECT_EQ(records_[0].elapsed, 30.5);
  ASSERT_EQ(records_[0].queue.size(), 1U);
  EXPECT_EQ(records_[0].queue[0].artist, "Atlas");

  // 33 entries that are each complete, joined by 32 commas with none in front, so the text is
  // valid JSON and only the length of the queue can be at fault.
  std::string longQueue;
  for (int i = 0; i < 33; ++i)
    longQueue += std::string(i ? "," : "") + R"({"title":"t","artist":"a"})";
  // One byte over the limit, the smallest title that must be refused.
  const std::string kTooLong(WorkbenchRoutes::kMaxTextBytes + 1, 'x');
  // Apart from the first two, which are not a JSON object at all, each body has a single defect: a
  // missing title, an overlong one, a number for a boolean, a negative or quoted elapsed time, a
  // queue entry without an artist, or too many entries.
  for (
      const std::string& body : {
          std::string("not json"),
          std::string(R"(["Night Ferries"])"),
          std::string(R"({"artist": "a", "playing": true, "elapsed": 0, "queue": []})"),
          R"({"title": ")" + kTooLong +
              R"(", "artist": "a", "playing": true, "elapsed": 0, "queue": []})",
          std::string(R"({"title": "t", "artist": "a", "playing": 1, "elapsed": 0, "queue": []})"),
          std::string(
              R"({"title": "t", "artist": "a", "playing": true, "elapsed": -1, "queue": []})"),
          std::string(
              R"({"title": "t", "artist": "a", "playing": true, "elapsed": "3", "queue": []})"),
          std::string(
              R"({"title": "t", "artist": "a", "playing": true, "elapsed": 0, "queue": [{"title": "t"}]})"),
          R"({"title": "t", "artist": "a", "playing": true, "elapsed": 0, "queue": [)" + longQueue +
              "]}",
      }) {
    // The cut keeps the oversized bodies from flooding a failure message.
    EXPECT_EQ(answer("POST", "/workbench/record", {}, body).status, 400) << body.substr(0, 80);
  }
  // The one record is the valid edit from the start of the test.
  EXPECT_EQ(records_.size(), 1U) << "nothing more was published";
  EXPECT_EQ(answer("GET", "/workbench/record", {}, R"({"title": "t"})").status, 404);

  // The opening bytes look like a GIF's, but no image follows, so a matching signature must not be
  // enough to publish a cover.
  EXPECT_EQ(answer("POST", "/workbench/cover", {}, "GIF89a but not really").status, 400);
  EXPECT_TRUE(covers_.empty());
  // A picture kept for the painting tests serves as a real PNG. Binary mode keeps its bytes
  // unaltered on the way in.
  std::ifstream png(
      testsupport::sourceDirectory() + "/tests/widget-host/paint/expected/large-japanese.png",
      std::ios::binary);
  std::stringstream bytes;
  bytes << png.rdbuf();
  EXPECT_EQ(answer("POST", "/workbench/cover", {}, bytes.str()).status, 200);
  ASSERT_EQ(covers_.size(), 1U);
  EXPECT_EQ(covers_[0].size(), bytes.str().size());
}

}  // namespace
}  // namespace platform
