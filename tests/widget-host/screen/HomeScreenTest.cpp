#include "widget-host/screen/HomeScreen.h"
#include "widget-host/screen/HomeScreenRoutes.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"
#include "widget-host/layout/HitTest.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

int logLinesMentioning(const HomeScreen& screen, const std::string& text) {
  return static_cast<int>(
      std::count_if(screen.log().begin(), screen.log().end(),
                    [&](const auto& entry) { return entry.text.find(text) != std::string::npos; }));
}

ExtensionClient::Options extensionAt(const std::string& executable, const std::string& root) {
  ExtensionClient::Options made;
  made.executable = executable;
  made.environment = {{"MELODRIFT_DEVICE_ROOT", root}};
  made.timeLimit = std::chrono::milliseconds(3000);
  return made;
}

const std::string& builtExtension() {
  static const std::string path = testsupport::binaryDirectory() + "/extension/melodrift-widget";
  return path;
}

class HomeScreenTest : public ::testing::Test {
 protected:
  HomeScreenTest()
      : client_(extensionAt(builtExtension(), root_.path())),
        screen_(client_, DeviceGeometry::standard(), 1) {
    melodrift::NowPlayingWidgetStore::save(playing("Tidal Lines"));
  }

  Properties mediumButton(const std::string& intent) {
    const auto buttons =
        screen_.state(kNow)["devices"]["phone-390"]["families"]["systemMedium"]["buttons"];
    const auto found = std::find_if(buttons.begin(), buttons.end(),
                                    [&](const auto& button) { return button["intent"] == intent; });
    return found == buttons.end() ? Properties() : *found;
  }

  // Sends what a tap leaves for the host application, as serve does on its delivery thread.
  void deliver(const TapOutcome& tap) {
    ASSERT_EQ(tap.result, TapOutcome::Result::deliver) << tap.words;
    ASSERT_TRUE(tap.delivery.has_value());
    screen_.delivered(*tap.delivery, tap.delivery->send(), kNow);
  }

  // A track of the Harbour Set that plays, published at kNow.
  static melodrift::NowPlayingWidgetSnapshot playing(const std::string& title) {
    return testsupport::makeSnapshot({.title = title,
                                      .artist = "The Harbour Set",
                                      .album = "",
                                      .isPlaying = true,
                                      .elapsed = 12,
                                      .updatedAt = kNow});
  }

  static constexpr Date kNow{800000000};
  testsupport::TemporaryDeviceRoot root_;
  ExtensionClient client_;
  HomeScreen screen_;
};

// Whether a process has died (it is a zombie, or gone): its pipes are closed by then.
bool dead(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

TEST_F(HomeScreenTest, ATapJustAfterTheExtensionWasKilledIsDeliveredByAFreshOne) {
  ASSERT_TRUE(screen_.widgetPicture(WidgetFamily::systemMedium, kNow).has_value());
  const pid_t killed = client_.pid();
  ASSERT_GT(killed, 0);
  ::kill(killed, SIGKILL);
  ASSERT_TRUE(testsupport::eventually([&] { return dead(killed); }, 5s));

  // Nothing of the request reached the dead one, so a fresh one ran it at once.
  const auto next = mediumButton("SkipNextIntent");
  const auto tap = screen_.tapWidget(
      WidgetFamily::systemMedium,
      Point{next["frame"]["x"].get<double>() + 2, next["frame"]["y"].get<double>() + 2}, kNow);
  EXPECT_EQ(tap.result, TapOutcome::Result::deliver) << tap.words;
  EXPECT_NE(client_.pid(), killed);
  EXPECT_EQ(logLinesMentioning(screen_, "failed"), 0);
  // The entries of the dead one are asked for afresh, and the pictures follow.
  screen_.refresh(kNow.addingTimeInterval(1), /*sharedStateChanged=*/false);
  EXPECT_EQ(logLinesMentioning(screen_, "reload (the extension restarted):"), 1);
  EXPECT_TRUE(screen_.widgetPicture(WidgetFamily::systemMedium, kNow).has_value());
}

TEST_F(HomeScreenTest, ATapIsJudgedOnThePictureItWasMadeOnAndSaysWhatCameOfIt) {
  const Properties tags = screen_.pictureTags(kNow);
  const std::string seen = tags["phone-390"]["systemMedium"];
  const auto star = mediumButton("ToggleStarCurrentTrackIntent");
  const Point onStar{star["frame"]["x"].get<double>() + 2, star["frame"]["y"].get<double>() + 2};
  const auto& device = DeviceGeometry::standard();
  EXPECT_EQ(screen_.tapWidget(WidgetFamily::systemMedium, device, onStar, kNow, seen).result,
            TapOutcome::Result::deliver);

  // A new entry since: the same tap on the picture before it is refused, never run on the new one.
  melodrift::NowPlayingWidgetStore::save(testsupport::makeSnapshot({.title = "Second Song",
                                                                    .artist = "The Harbour Set",
                                                                    .album = "",
                                                                    .isPlaying = true,
                                                                    .updatedAt = kNow,
                                                                    .isStarred = true}));
  screen_.refresh(kNow, /*sharedStateChanged=*/true);
  const auto stale = screen_.tapWidget(WidgetFamily::systemMedium, device, onStar, kNow, seen);
  EXPECT_EQ(stale.result, TapOutcome::Result::stale);
  EXPECT_FALSE(stale.delivery.has_value());
  EXPECT_EQ(logLinesMentioning(screen_, "the widget changed before the tap arrived"), 1);
  const std::string now = screen_.pictureTags(kNow)["phone-390"]["systemMedium"];
  EXPECT_NE(now, seen);
  EXPECT_EQ(screen_.tapWidget(WidgetFamily::systemMedium, device, onStar, kNow, now).result,
            TapOutcome::Result::deliver);

  // Where nothing is to be done, the answer says so, apart from a widget that failed.
  const auto nothing =
      screen_.tapWidget(WidgetFamily::accessoryCircular, device, Point{1, 1}, kNow, std::nullopt);
  EXPECT_EQ(nothing.result, TapOutcome::Result::noButton) << nothing.words;
  EXPECT_EQ(screen_.tapControl(99, kNow).result, TapOutcome::Result::noButton);
}

TEST_F(HomeScreenTest, AfterTheExtensionRestartsItAsksForATimelineBeforeAView) {
  // The entry's id means nothing to a new extension process: a family not
  // drawn yet is drawn from a fresh timeline, not refused until the reload date.
  ASSERT_TRUE(screen_.widgetPicture(WidgetFamily::systemMedium, kNow).has_value());
  ::kill(client_.pid(), SIGKILL);
  screen_.widgetPicture(WidgetFamily::systemSmall, kNow);  // finds the extension gone
  const Date later = kNow.addingTimeInterval(5);
  EXPECT_TRUE(screen_.widgetPicture(WidgetFamily::systemSmall, later).has_value());
  EXPECT_EQ(logLinesMentioning(screen_, "reload (the extension restarted):"), 1);
}

TEST_F(HomeScreenTest, ATapWithoutAHostApplicationSaysSoPlainly) {
  const auto next = mediumButton("SkipNextIntent");
  ASSERT_FALSE(next.is_null());
  EXPECT_TRUE(screen_.state(kNow)["problems"]["appAway"].get<bool>());
  deliver(screen_.tapWidget(
      WidgetFamily::systemMedium,
      Point{next["frame"]["x"].get<double>() + 2, next["frame"]["y"].get<double>() + 2}, kNow));
  EXPECT_EQ(logLinesMentioning(
                screen_, "intent SkipNextIntent: not delivered: no host application is listening"),
            1);
  deliver(screen_.tapWidget(WidgetFamily::systemMedium, Point{40, 80}, kNow));
  EXPECT_EQ(logLinesMentioning(screen_, "deep link myapp://now-playing: not delivered"), 1);
  EXPECT_TRUE(screen_.state(kNow)["problems"]["appAway"].get<bool>());
}

TEST_F(HomeScreenTest, ALabelSpeaksAVeryLongTitleOnlyAsFarAsAnyoneListens) {
  // "é" is two bytes: the cut falls between characters, never inside one.
  std::string title = "Tx";
  for (int i = 0; i < 100000; ++i) title += "é";
  melodrift::NowPlayingWidgetStore::save(playing(title));
  const std::string label =
      screen_.state(kNow)["devices"]["phone-390"]["families"]["systemMedium"]["label"];
  EXPECT_LT(label.size(), 1200u);
  EXPECT_EQ(label.rfind("Medium widget: Now Playing, Txéé", 0), 0u);
  EXPECT_NE(label.find("é…, The Harbour Set"), std::string::npos);
  // The status line's title is cut the same way.
  const std::string shownTitle = screen_.state(kNow)["title"];
  EXPECT_EQ(shownTitle, std::string(label.substr(label.find("Tx"), shownTitle.size())));
  EXPECT_LT(shownTitle.size(), 1200u);
}

TEST_F(HomeScreenTest, TheLogShowsATitleCutAndWithItsControlCharactersEscaped) {
  // watch prints the log on a terminal; the page's state carries it whole each time.
  std::string title = "\x1b[31mRed\x07\n";
  for (int i = 0; i < 100000; ++i) title += "é";
  melodrift::NowPlayingWidgetStore::save(playing(title));
  screen_.refresh(kNow, true);
  ASSERT_FALSE(screen_.log().empty());
  const std::string& line = screen_.log().back().text;
  EXPECT_EQ(line.rfind("reload (first timeline): \"\\x1b[31mRed\\x07\\néé", 0), 0u) << line;
  EXPECT_NE(line.find("é…\", next at "), std::string::npos) << line;
  EXPECT_LT(line.size(), 1200u);
}

TEST_F(HomeScreenTest, WidgetsAndButtonsAreLabelledAsTheyAreSpoken) {
  const Properties medium = screen_.state(kNow)["devices"]["phone-390"]["families"]["systemMedium"];
  EXPECT_EQ(medium["label"], "Medium widget: Now Playing, Tidal Lines, The Harbour Set");
  struct Case {
    std::string intent;
    std::string label;
  };
  for (const Case& row :
       {Case{"SkipPreviousIntent", "Previous Track"}, Case{"TogglePlaybackIntent", "Play/Pause"},
        Case{"SkipNextIntent", "Next Track"}, Case{"ToggleStarCurrentTrackIntent", "Star Track"}}) {
    SCOPED_TRACE(row.intent);
    const auto button = mediumButton(row.intent);
    ASSERT_FALSE(button.is_null());
    EXPECT_EQ(button["label"], row.label);
    // The star is drawn far smaller than a finger: its target is not.
    EXPECT_GE(button["target"]["width"].get<double>(), button["frame"]["width"].get<double>());
  }
  const auto star = mediumButton("ToggleStarCurrentTrackIntent");
  EXPECT_LT(star["frame"]["width"].get<double>(), kMinimumTargetPoints);
  EXPECT_GE(star["target"]["height"].get<double>(), kMinimumTargetPoints);
  // Every family is laid out on each device shown, at that device's size.
  EXPECT_FALSE(screen_.state(kNow)["devices"].contains("phone-430"));
  screen_.showDevice(*DeviceGeometry::named("phone-430"));
  const Properties wide = screen_.state(kNow)["devices"]["phone-430"]["families"]["systemMedium"];
  EXPECT_EQ(wide["width"], DeviceGeometry::named("phone-430")->medium.widthPoints);
}

TEST_F(HomeScreenTest, ALiveBarRetagsItsPicturesAsItMovesAndAPausedOneNever) {
  // The extension draws the bar live against its own clock, the real one.
  const Date start{std::floor(Date::now().timeIntervalSinceReferenceDate())};
  const auto publish = [start](bool playing) {
    melodrift::NowPlayingWidgetStore::save(testsupport::makeSnapshot({.title = "Tidal Lines",
                                                                      .artist = "The Harbour Set",
                                                                      .album = "",
                                                                      .isPlaying = playing,
                                                                      .elapsed = 12,
                                                                      .updatedAt = start}));
  };
  publish(true);
  screen_.refresh(start, /*sharedStateChanged=*/true);
  ASSERT_TRUE(screen_.widgetPicture(WidgetFamily::systemMedium, start).has_value());
  const auto tag = [&](double seconds) {
    return screen_.pictureTags(start.addingTimeInterval(seconds))["phone-390"]["systemMedium"];
  };
  EXPECT_NE(tag(0.1), tag(1.1)) << "the bar moves on the host's clock";
  EXPECT_EQ(screen_.nextChange(start.addingTimeInterval(0.25)), start.addingTimeInterval(1));

  publish(false);
  screen_.refresh(start.addingTimeInterval(2), /*sharedStateChanged=*/true);
  ASSERT_TRUE(screen_.widgetPicture(WidgetFamily::systemMedium, start).has_value());
  EXPECT_EQ(tag(3), tag(40));
  // Paused, nothing moves before the clock's next minute; that minute may be only a second off.
  const Date paused = start.addingTimeInterval(2);
  EXPECT_EQ(screen_.nextChange(paused),
            Date::fromUnixTime((std::floor(paused.timeIntervalSince1970() / 60) + 1) * 60));
}

TEST(HomeScreenFailureTest, AMissingExtensionIsTriedTwiceThenOncePerWaitAndReportedOnce) {
  testsupport::TemporaryDeviceRoot root;
  ExtensionClient client(extensionAt(root.path() + "/no-such-extension", root.path()));
  HomeScreen screen(client, DeviceGeometry::standard(), 1);
  const Date now{800000000};
  // The page asks for six pictures a second.
  for (int request = 0; request < 60; ++request) {
    EXPECT_FALSE(
        screen.widgetPicture(WidgetFamily::systemMedium, now.addingTimeInterval(request / 60.0)));
  }
  // Once, and at once again: one failure may be a crash that a fresh start mends.
  ASSERT_EQ(screen.log().size(), 1u);
  EXPECT_EQ(screen.log().front().count, 2);
  const Properties problem = screen.state(now)["problems"]["extension"];
  ASSERT_TRUE(problem.is_object());
  EXPECT_NE(problem["message"].get<std::string>().find("no-such-extension"), std::string::npos)
      << problem;
  // Nor does the page claim a track: no entry came.
  EXPECT_FALSE(screen.state(now)["hasEntry"].get<bool>());

  // Tried again after the wait; the same failure is counted on its line, and is the same problem.
  EXPECT_FALSE(screen.widgetPicture(WidgetFamily::systemMedium, now.addingTimeInterval(5)));
  ASSERT_EQ(screen.log().size(), 1u);
  EXPECT_EQ(screen.log().front().count, 3);
  EXPECT_EQ(screen.state(now)["problems"]["extension"]["number"], problem["number"]);
}

TEST_F(HomeScreenTest, ARebuiltExtensionIsRestartedWhileTheLastPictureStays) {
  const auto first = screen_.widgetPicture(WidgetFamily::systemMedium, kNow);
  ASSERT_TRUE(first.has_value());
  const pid_t before = client_.pid();
  screen_.extensionReplaced(kNow.addingTimeInterval(1));
  EXPECT_GT(client_.pid(), 0);
  EXPECT_NE(client_.pid(), before);
  EXPECT_EQ(logLinesMentioning(screen_, "reload (the extension was rebuilt):"), 1)
      << "the new process is asked for its own timeline";
  EXPECT_TRUE(screen_.widgetPicture(WidgetFamily::systemMedium, kNow).has_value());
}

TEST_F(HomeScreenTest, APictureIsDrawnAtTheScaleAskedInEighthsFromAHalfTo3) {
  DeliveryQueue deliveries;
  HomeScreenRoutes routes(screen_, deliveries);
  const auto widthAt = [&](const std::string& scale) -> int {
    const auto response = routes.route(
        HttpRequest{"GET", "/widget.png", {{"family", "systemMedium"}, {"scale", scale}}, ""},
        kNow);
    if (response.status != 200) return -response.status;
    // The width in the PNG's header, big-endian after the signature and the chunk's head.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(response.body[at]); };
    return (byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19);
  };
  const std::pair<const char*, int> cases[] = {
      {"1", 338},    {"3", 1014},   {"2.625", 888},  // 887.25 pixels, the last one whole
      {"0.5", 169},  {"1.25", 423}, {"0.25", -400}, {"3.125", -400}, {"2.6", -400},
      {"1e0", -400}, {"nan", -400}, {"", -400},     {"+2", -400},
  };
  for (const auto& [scale, width] : cases) EXPECT_EQ(widthAt(scale), width) << scale;
}

TEST_F(HomeScreenTest, TheLockScreensPicturesTakeTheToneOfThePagesWallpaper) {
  DeliveryQueue deliveries;
  HomeScreenRoutes routes(screen_, deliveries);
  const auto picture = [&](const char* path, std::map<std::string, std::string> query) {
    const auto response = routes.route(HttpRequest{"GET", path, std::move(query), ""}, kNow);
    return std::pair{response.status, response.body};
  };
  for (const auto& [path, query] :
       {std::pair{"/widget.png",
                  std::map<std::string, std::string>{{"family", "accessoryRectangular"}}},
        std::pair{"/control.png", std::map<std::string, std::string>{{"index", "0"}}}}) {
    SCOPED_TRACE(path);
    auto light = query, dark = query, sepia = query;
    light["wallpaper"] = "light";
    dark["wallpaper"] = "dark";
    sepia["wallpaper"] = "sepia";
    EXPECT_EQ(picture(path, query), picture(path, dark)) << "dark unless the page says otherwise";
    EXPECT_EQ(picture(path, light).first, 200);
    EXPECT_NE(picture(path, light).second, picture(path, dark).second);
    EXPECT_EQ(picture(path, sepia).first, 400);
  }
  // At home a picture is the same on either wallpaper.
  EXPECT_EQ(picture("/widget.png", {{"family", "systemSmall"}, {"wallpaper", "light"}}),
            picture("/widget.png", {{"family", "systemSmall"}}));
  // The page's own texts on the lock screen: a dark tone on the light wallpaper, a light one on
  // the dark.
  const auto tones = screen_.state(kNow)["devices"]["phone-390"]["lockScreen"]["tones"];
  EXPECT_LT(tones["light"]["clock"].get<std::string>(), "#40");
  EXPECT_GT(tones["dark"]["clock"].get<std::string>(), "#c0");
}

TEST_F(HomeScreenTest, NumbersOutOfRangeInATapAreRefusedBeforeAnythingIsConverted) {
  const std::vector<std::pair<std::string, std::map<std::string, std::string>>> requests{
      {"/tap-control", {{"index", "1e300"}}},
      {"/tap-control", {{"index", "-1"}}},
      {"/tap-control", {{"index", "0.5"}}},
      {"/tap-control", {{"index", "nan"}}},
      {"/tap-control", {{"index", "18446744073709551616"}}},
      {"/tap-control", {{"index", " 0"}}},
      {"/tap-control", {{"index", ""}}},
      {"/tap", {{"family", "systemMedium"}, {"x", "1e300"}, {"y", "10"}}},
      {"/tap", {{"family", "systemMedium"}, {"x", "10"}, {"y", "-inf"}}},
      {"/tap", {{"family", "systemMedium"}, {"x", "nan"}, {"y", "10"}}},
      {"/tap", {{"family", "systemMedium"}, {"x", "10"}, {"y", "10px"}}},
  };
  DeliveryQueue deliveries;
  HomeScreenRoutes routes(screen_, deliveries);
  for (const auto& [path, query] : requests) {
    const auto response = routes.route(HttpRequest{"POST", path, query, ""}, kNow);
    EXPECT_EQ(response.status, 400) << path << " " << query.begin()->second;
  }
  EXPECT_EQ(routes.route(HttpRequest{"GET", "/control.png", {{"index", "1e300"}}, ""}, kNow).status,
            400);
  EXPECT_TRUE(screen_.log().empty())
      << "a refused tap did something: " << screen_.log().front().text;
}

}  // namespace
}  // namespace platform
