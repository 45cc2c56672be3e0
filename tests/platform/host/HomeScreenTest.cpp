/*
 * Runs a HomeScreen on top of a real extension process and judges it by its pictures, its JSON
 * state and its log. Each test draws on a snapshot saved under a temporary device root and passes
 * in a fixed time, moving it forward by hand. The cases cover an extension killed between reloads,
 * taps with no host application listening, and HTTP requests whose numbers must be refused before
 * they reach the screen.
 */
#include "platform/host/screen/HomeScreen.h"
#include "platform/host/screen/HomeScreenRoutes.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

// Searches the whole log kept so far, so a match may come from an earlier step of the same test.
bool logMentions(const HomeScreen& screen, const std::string& text) {
  for (const auto& entry : screen.log()) {
    if (entry.text.find(text) != std::string::npos) return true;
  }
  return false;
}

class HomeScreenTest : public ::testing::Test {
 protected:
  // Initialisation follows declaration order: options() needs root_, and screen_ is handed
  // client_, so the three members must stay in this order.
  HomeScreenTest() : client_(options()), screen_(client_, DeviceGeometry::standard(), 1) {
    melodrift::NowPlayingWidgetStore::save(melodrift::NowPlayingWidgetSnapshot(
        "Tidal Lines", "The Harbour Set", "", true, 12, 200, kNow, false, {}, std::nullopt));
  }

  ExtensionClient::Options options() const {
    ExtensionClient::Options made;
    made.executable = testsupport::binaryDirectory() + "/extension/melodrift-widget";
    made.environment = {{"MELODRIFT_DEVICE_ROOT", root_.path()}};
    made.timeLimit = std::chrono::milliseconds(3000);
    return made;
  }

  static constexpr Date kNow{800000000};
  testsupport::TemporaryDeviceRoot root_;
  ExtensionClient client_;
  HomeScreen screen_;
};

TEST_F(HomeScreenTest, KeepsTheLastGoodPictureWhenTheExtensionDiesAndStartsItAfresh) {
  const auto first = screen_.widgetPicture(WidgetFamily::systemMedium, kNow);
  ASSERT_TRUE(first.has_value());
  // Guards the kill below: a pid of -1 would send SIGKILL to every process the user may signal,
  // and 0 to the test's own process group.
  ASSERT_GT(client_.pid(), 0);

  ::kill(client_.pid(), SIGKILL);
  // The reload meets a dead process and fails; the failure goes to the log while the earlier
  // picture is kept.
  screen_.refresh(kNow.addingTimeInterval(1), /*sharedStateChanged=*/true);
  EXPECT_TRUE(logMentions(screen_, "failed")) << "the reload failure is reported";
  const auto during = screen_.widgetPicture(WidgetFamily::systemMedium, kNow);
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(*during, *first);

  // The next reload starts the extension again.
  screen_.refresh(kNow.addingTimeInterval(10), /*sharedStateChanged=*/true);
  EXPECT_TRUE(logMentions(screen_, "the host application published"));
  EXPECT_GT(client_.pid(), 0);
}

TEST_F(HomeScreenTest, ATapWithoutAHostApplicationSaysSoPlainly) {
  ASSERT_TRUE(screen_.widgetPicture(WidgetFamily::systemMedium, kNow).has_value());
  // The state lists each family's buttons with their intent and position, so the tap is aimed from
  // the layout itself and not from fixed numbers.
  const auto buttons = screen_.state()["buttons"]["systemMedium"];
  ASSERT_FALSE(buttons.empty());
  const auto& next = *std::find_if(buttons.begin(), buttons.end(),
                                   [](const auto& button) { return button["intent"] == "SkipNextIntent"; });
  screen_.tapWidget(WidgetFamily::systemMedium,
                    Point{next["x"].get<double>() + 2, next["y"].get<double>() + 2}, kNow);
  EXPECT_TRUE(logMentions(screen_, "intent SkipNextIntent: not delivered: no host application is listening"));
  // A spot with no button on it, so the tap falls through to the widget's link.
  screen_.tapWidget(WidgetFamily::systemMedium, Point{40, 80}, kNow);
  EXPECT_TRUE(logMentions(screen_, "deep link myapp://now-playing: not delivered"));
}

TEST_F(HomeScreenTest, NumbersOutOfRangeInATapAreRefusedBeforeAnythingIsConverted) {
  // 1e300 and 18446744073709551616 (2 to the power 64) exceed a 64-bit index, and converting such
  // a double to an integer is undefined in C++. The rest are negative, fractional, not finite,
  // empty, or have a leading space or trailing letters that a lenient parser would let through.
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
  for (const auto& [path, query] : requests) {
    const auto response = routeHomeScreenRequest(screen_, HttpRequest{"POST", path, query, ""}, kNow);
    EXPECT_EQ(response.status, 400) << path << " " << query.begin()->second;
  }
  // Drawing a control takes an index too, and must refuse it in the same way.
  EXPECT_EQ(routeHomeScreenRequest(screen_, HttpRequest{"GET", "/control.png", {{"index", "1e300"}}, ""}, kNow).status,
            400);
  // front() is evaluated only when the check fails, and the log then has at least one entry.
  EXPECT_TRUE(screen_.log().empty()) << "a refused tap did something: " << screen_.log().front().text;
}

}  // namespace
}  // namespace platform
