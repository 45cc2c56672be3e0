// desktop-cost-bench: what `widget-host desktop` costs on a display server of
// its own (Xvfb). Latency: from just before a publish to the moment the
// window's pixels on the screen change, N times. Idle cost: the processor
// time the window's process takes over a span while a track plays and
// nothing else happens (the live bar moves on by itself), as a share of one core.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Date.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/widget-host/desktop/XvfbDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLatencyBudgetMilliseconds = 150;
constexpr double kIdleBudgetShareOfCore = 0.01;

void publish(const std::string& title, bool playing) {
  melodrift::NowPlayingWidgetStore::save(melodrift::NowPlayingWidgetSnapshot(
      title, "The Quiet Meridian", "Harbour Lights", playing, 61, 231.5, platform::Date::now(),
      false, {}, std::string("Hi-Res")));
}

// Processor time (user and system) a process has taken so far, in seconds.
double processorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command's name may hold spaces: the fields are counted from after its ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::stoull(field);
    if (index == 15) {
      system = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(
      std::lround(share * static_cast<double>(values.size() - 1)))];
}

}  // namespace

int main(int argc, char** argv) {
  int publishes = 20;
  int idleSeconds = 20;
  std::string scale = "1";
  std::string family = "systemMedium";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--publishes") publishes = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--idle-seconds") idleSeconds = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--scale") scale = argv[i + 1];
    if (flag == "--family") family = argv[i + 1];
  }
  ::setenv("MELODRIFT_WIDGET_EXTENSION", WIDGET_EXTENSION_PATH, 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  testsupport::TemporaryDeviceRoot root;
  testsupport::XvfbDisplay display;
  melodrift::NowPlayingWidgetStore::saveArtworkData(
      platform::Data::fromString(testsupport::readFile(std::string(MELODRIFT_BENCH_SOURCE_DIR) +
                                                       "/apps/demo-player/sample/cover.jpg")));
  publish("Lanterns Over Tidewater", false);
  ::setenv("GDK_SCALE", scale.c_str(), 1);
  testsupport::ChildProcess desktop(
      {WIDGET_HOST_PATH, "desktop", "--root", root.path(), "--family", family});
  const auto window = display.windowOf(desktop.pid());
  if (!window) {
    std::cerr << "desktop-cost-bench: the window did not show\n";
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  std::vector<double> latencies;
  for (int i = 0; i < publishes; ++i) {
    const auto before = display.capture(*window).pixels;
    const auto since = Clock::now();
    publish("Track " + std::to_string(i) + (i % 2 == 0 ? " of the evening" : ""), false);
    double taken = -1;
    while (Clock::now() - since < std::chrono::seconds(5)) {
      if (display.capture(*window).pixels != before) {
        taken = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
        break;
      }
    }
    if (taken < 0) {
      std::cerr << "desktop-cost-bench: publish " << i << " never showed\n";
      return 1;
    }
    latencies.push_back(taken);
    // Apart, as a listener's track changes are.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  publish("Lanterns Over Tidewater", true);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double startCpu = processorSeconds(desktop.pid());
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double share = (processorSeconds(desktop.pid()) - startCpu) /
                       std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("%s at %sx on %s\n", family.c_str(), scale.c_str(), display.name().c_str());
  std::printf(
      "publish to visible, %d publishes: p50 %.1f ms, p90 %.1f ms, max %.1f ms (goal %.0f)\n",
      publishes, percentile(latencies, 0.5), percentile(latencies, 0.9), percentile(latencies, 1.0),
      kLatencyBudgetMilliseconds);
  std::printf("a track playing, nothing else, %d s: %.2f %% of a core (goal at most %.0f %%)\n",
              idleSeconds, share * 100, kIdleBudgetShareOfCore * 100);
  return 0;
}
