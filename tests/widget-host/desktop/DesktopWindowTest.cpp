// `widget-host desktop` on a display server of the test's own, against the
// host's own pictures and a real host application.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PngComparison.h"
#include "tests/support/TestSupport.h"
#include "tests/widget-host/desktop/XvfbDisplay.h"
#include "widget-host/screen/HomeScreen.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The reference pictures' tolerance: fonts and gradients may round differently.
constexpr int kTolerance = 24;
// Between widgets in the window, in points.
constexpr int kGapPoints = 16;

class DesktopWindowTest : public ::testing::Test {
 protected:
  DesktopWindowTest() {
    ::setenv("MELODRIFT_WIDGET_EXTENSION", WIDGET_EXTENSION_PATH, 1);
    // Paused: the bar stands still, so the window and `render` draw one moment.
    melodrift::NowPlayingWidgetStore::save(melodrift::NowPlayingWidgetSnapshot(
        "Lanterns Over Tidewater", "The Quiet Meridian", "Harbour Lights", false, 61, 231.5,
        Date::now(), true, {}, std::string("Hi-Res")));
    melodrift::NowPlayingWidgetStore::saveArtworkData(Data::fromString(testsupport::readFile(
        testsupport::sourceDirectory() + "/apps/demo-player/sample/cover.jpg")));
  }

  std::unique_ptr<testsupport::ChildProcess> startDesktop(const std::vector<std::string>& flags) {
    std::vector<std::string> argv{WIDGET_HOST_PATH, "desktop", "--root", root_.path()};
    argv.insert(argv.end(), flags.begin(), flags.end());
    return std::make_unique<testsupport::ChildProcess>(argv, logPath());
  }

  // The demo player playing its sample playlist into this root, its output in `playerLog`.
  std::unique_ptr<testsupport::ChildProcess> startSamplePlayer(const std::string& playerLog) {
    return std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{
            DEMO_PLAYER_PATH, "run", "--playlist",
            testsupport::sourceDirectory() + "/apps/demo-player/sample/playlist.json", "--root",
            root_.path()},
        playerLog);
  }

  std::string logPath() const { return root_.path() + "/desktop.log"; }
  // What the window printed so far (nothing before its process has opened the file).
  std::string log() const {
    return std::filesystem::exists(logPath()) ? testsupport::readFile(logPath()) : "";
  }

  testsupport::DecodedPng render(const std::string& family, int scale,
                                 std::optional<Date> at = std::nullopt) {
    const std::string out = root_.path() + "/" + family + ".png";
    std::vector<std::string> argv{
        WIDGET_HOST_PATH,      "render", "--root", root_.path(), "--family", family, "--scale",
        std::to_string(scale), "-o",     out};
    if (at) argv.insert(argv.end(), {"--at", std::to_string(at->timeIntervalSinceReferenceDate())});
    const auto rendered = testsupport::runCommand(argv);
    EXPECT_EQ(rendered.status, 0) << rendered.output;
    return testsupport::decodePng(Data::fromString(testsupport::readFile(out))).value();
  }

  // Where the host lays out a button of the medium widget: its drawn frame's middle, in points.
  Point middleOfButton(const std::string& intent) {
    ExtensionClient::Options options;
    options.executable = WIDGET_EXTENSION_PATH;
    options.environment = {{"MELODRIFT_DEVICE_ROOT", root_.path()}};
    ExtensionClient client(options);
    HomeScreen screen(client, DeviceGeometry::standard(), 1);
    const auto face =
        screen.face(WidgetFamily::systemMedium, DeviceGeometry::standard(), Date::now());
    (void)client.close();
    for (const auto& button : face.value().buttons) {
      if (button.intent == intent)
        return {button.frame.minX() + button.frame.size.width / 2,
                button.frame.minY() + button.frame.size.height / 2};
    }
    ADD_FAILURE() << "no button for " << intent;
    return {};
  }

  void xdotool(std::vector<std::string> words) {
    words.insert(words.begin(), "xdotool");
    const auto done = testsupport::runCommand(words);
    ASSERT_EQ(done.status, 0) << done.output;
  }

  testsupport::TemporaryDeviceRoot root_;
  testsupport::XvfbDisplay display_;
};

// Every opaque pixel of the host's picture is in the window, at the window's place for it.
::testing::AssertionResult showsPicture(const testsupport::DecodedPng& window, int left,
                                        const testsupport::DecodedPng& picture) {
  if (window.height < picture.height || window.width < left + picture.width)
    return ::testing::AssertionFailure() << "the window is " << window.width << "x" << window.height
                                         << ", too small for the picture";
  int differing = 0, opaque = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const auto& expected = picture.at(x, y);
      // Where the picture is see-through the window shows its backdrop instead.
      if (expected[3] != 255) continue;
      ++opaque;
      const auto& shown = window.at(left + x, y);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(shown[c] - expected[c]) > kTolerance) {
          ++differing;
          break;
        }
      }
    }
  }
  if (differing == 0 && opaque > picture.width * picture.height / 2)
    return ::testing::AssertionSuccess();
  testsupport::DecodedPng part = picture;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      part.pixels[static_cast<std::size_t>(y) * picture.width + x] = window.at(left + x, y);
  testsupport::writeDiffPng(testsupport::pictureOutputPath("desktop-window", "diff"), part, picture,
                            kTolerance);
  return ::testing::AssertionFailure() << differing << " of " << opaque << " opaque pixels differ";
}

TEST_F(DesktopWindowTest, ShowsTheFamiliesAsRenderDrawsThemAtTheScreensScale) {
  struct Case {
    const char* name;
    int scale;
    std::vector<std::string> families;
  };
  for (const Case& row : std::vector<Case>{
           // The extension decodes a cover once per entry and scales a later, smaller fill
           // from it, within the rounding of scaling twice; in this order each family's cover
           // is decoded as `render` decodes it alone.
           {"three families at 1x", 1, {"systemMedium", "systemSmall", "accessoryCircular"}},
           {"the large one at 2x", 2, {"systemLarge"}}}) {
    SCOPED_TRACE(row.name);
    ::setenv("GDK_SCALE", std::to_string(row.scale).c_str(), 1);
    std::vector<std::string> flags;
    for (const auto& family : row.families) flags.insert(flags.end(), {"--family", family});
    auto desktop = startDesktop(flags);
    ::unsetenv("GDK_SCALE");
    const auto window = display_.windowOf(desktop->pid());
    ASSERT_TRUE(window.has_value()) << log();
    // The first picture is drawn before the window shows; a moment more for the server to take it.
    std::this_thread::sleep_for(200ms);
    const auto shown = display_.capture(*window);
    int left = 0;
    for (const auto& family : row.families) {
      SCOPED_TRACE(family);
      const auto picture = render(family, row.scale);
      EXPECT_TRUE(showsPicture(shown, left, picture));
      left += picture.width + kGapPoints * row.scale;
    }
    EXPECT_EQ(shown.width, left - kGapPoints * row.scale);
  }
}

TEST_F(DesktopWindowTest, TheLiveBarMovesOnAsRenderDrawsItAtThatMoment) {
  melodrift::NowPlayingWidgetStore::save(melodrift::NowPlayingWidgetSnapshot(
      "Lanterns Over Tidewater", "The Quiet Meridian", "Harbour Lights", true, 61, 231.5,
      Date::now(), true, {}, std::string("Hi-Res")));
  auto desktop = startDesktop({});
  const auto window = display_.windowOf(desktop->pid());
  ASSERT_TRUE(window.has_value()) << log();
  // The bar has stepped on by itself a few times since the window showed.
  std::this_thread::sleep_for(2500ms);
  const double before = Date::now().timeIntervalSinceReferenceDate();
  const auto shown = display_.capture(*window);
  const double after = Date::now().timeIntervalSinceReferenceDate();
  // It steps at whole seconds: the picture is of the second the capture began in, the one
  // before (a step not yet on the screen) or the one it ended in.
  bool matched = false;
  for (double second = std::floor(before) - 1; second <= std::floor(after) && !matched; ++second)
    matched = showsPicture(shown, 0, render("systemMedium", 1, Date(second + 0.01)));
  EXPECT_TRUE(matched);
}

TEST_F(DesktopWindowTest, AClickOnPlayPauseReachesThePlayerAndAPublishShowsWithinASecond) {
  const std::string playerLog = root_.path() + "/player.log";
  const auto player = startSamplePlayer(playerLog);
  ASSERT_TRUE(
      testsupport::eventually([] { return melodrift::NowPlayingWidgetStore::load().isPlaying(); }));
  auto desktop = startDesktop({});
  const auto window = display_.windowOf(desktop->pid());
  ASSERT_TRUE(window.has_value()) << log();
  const Point playPause = middleOfButton("TogglePlaybackIntent");
  std::this_thread::sleep_for(200ms);
  const auto before = display_.capture(*window);

  xdotool({"mousemove", "--window", std::to_string(*window), std::to_string(int(playPause.x)),
           std::to_string(int(playPause.y)), "click", "1"});
  EXPECT_TRUE(testsupport::eventually([&] {
    return testsupport::readFile(playerLog).find("TogglePlaybackIntent") != std::string::npos;
  })) << testsupport::readFile(playerLog);
  EXPECT_TRUE(testsupport::eventually(
      [] { return !melodrift::NowPlayingWidgetStore::load().isPlaying(); }));
  EXPECT_TRUE(testsupport::eventually([&] {
    return log().find("intent TogglePlaybackIntent: delivered") != std::string::npos;
  })) << log();

  // The player published the pause: the window shows it within a second.
  const auto published = std::chrono::steady_clock::now();
  EXPECT_TRUE(testsupport::eventually(
      [&] { return display_.capture(*window).pixels != before.pixels; }, 1000ms));
  EXPECT_LT(std::chrono::steady_clock::now() - published, 1s);
}

TEST_F(DesktopWindowTest, TabReachesEachButtonAndEnterPressesIt) {
  const std::string playerLog = root_.path() + "/player.log";
  const auto player = startSamplePlayer(playerLog);
  auto desktop = startDesktop({});
  const auto window = display_.windowOf(desktop->pid());
  ASSERT_TRUE(window.has_value()) << log();
  xdotool({"windowfocus", "--sync", std::to_string(*window)});
  // The window opens with the widget focused; its buttons follow in order: previous, play/pause.
  xdotool({"key", "--window", std::to_string(*window), "Tab", "Tab", "Return"});
  EXPECT_TRUE(testsupport::eventually([&] {
    return log().find("intent TogglePlaybackIntent: delivered") != std::string::npos;
  })) << log();
}

TEST_F(DesktopWindowTest, KeepAboveMarksTheWindowOnX11) {
  auto desktop = startDesktop({"--keep-above"});
  const auto window = display_.windowOf(desktop->pid());
  ASSERT_TRUE(window.has_value()) << log();
  EXPECT_TRUE(testsupport::eventually([&] {
    const auto states = display_.windowStates(*window);
    return std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE") != states.end();
  }));
}

TEST_F(DesktopWindowTest, StopsAtOnceOnSigtermAndSigintAndWhenItsWindowIsClosed) {
  // 0: the window manager's close.
  for (const int signal : {SIGTERM, SIGINT, 0}) {
    SCOPED_TRACE(signal == 0 ? "closed" : strsignal(signal));
    auto desktop = startDesktop({});
    const auto window = display_.windowOf(desktop->pid());
    ASSERT_TRUE(window.has_value()) << log();
    if (signal == 0) {
      display_.askToClose(*window);
    } else {
      ::kill(desktop->pid(), signal);
    }
    const auto status = desktop->waitForExit(1s);
    ASSERT_TRUE(status.has_value()) << "still running a second after the signal";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << log();
  }
  // Nothing but its own lines: no warning about a missing session bus or anything else.
  EXPECT_EQ(log().find("WARNING"), std::string::npos) << log();
  EXPECT_EQ(log().find("CRITICAL"), std::string::npos) << log();
}

TEST_F(DesktopWindowTest, UnderWaylandItShowsAndSaysKeepAboveIsForX11) {
  const auto weston = testsupport::findProgram("weston");
  ASSERT_TRUE(weston.has_value()) << "weston is missing: run scripts/install-deps";
  // A compositor of the test's own, headless, in a runtime folder of its own.
  const std::string runtime = root_.path() + "/runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  testsupport::ChildProcess compositor({*weston, "--backend=headless-backend.so",
                                        "--shell=kiosk-shell.so", "--no-config",
                                        "--socket=melodrift-test"});
  ASSERT_TRUE(testsupport::eventually(
      [&] { return std::filesystem::exists(runtime + "/melodrift-test"); }));
  ::unsetenv("DISPLAY");
  ::setenv("WAYLAND_DISPLAY", "melodrift-test", 1);
  auto desktop = startDesktop({"--keep-above"});
  EXPECT_TRUE(testsupport::eventually([&] {
    return log().find("showing 1 widget in a window on melodrift-test") != std::string::npos;
  })) << log();
  EXPECT_NE(log().find("--keep-above works on X11 only"), std::string::npos) << log();
  ::kill(desktop->pid(), SIGTERM);
  const auto status = desktop->waitForExit(1s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << log();
  EXPECT_EQ(log().find("WARNING"), std::string::npos) << log();
  compositor.terminate();
}

TEST_F(DesktopWindowTest, WithoutADisplayItSaysSoAndExitsWithOne) {
  // No compositor's socket either, as GTK would try the user's default one.
  const std::string runtime = root_.path() + "/runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  for (const char* display : {"", ":999"}) {
    SCOPED_TRACE(display);
    if (*display) {
      ::setenv("DISPLAY", display, 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    const auto run = testsupport::runCommand({WIDGET_HOST_PATH, "desktop", "--root", root_.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("widget-host desktop: cannot open a display"), std::string::npos)
        << run.output;
  }
}

}  // namespace
}  // namespace platform
