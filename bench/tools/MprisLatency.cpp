// mpris-latency-bench: how long a player's change takes to reach the stored
// snapshot through mpris-bridge, against a follower that does the least
// (mpris-latency-reference), side by side on one private session bus. A
// player of this program's own changes its title N times; each time is taken
// from just before the PropertiesChanged signal leaves to the moment the
// shared store reads the new title.
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/mpris/MprisNames.h"
#include "platform/mpris/MprisObject.h"
#include "platform/mpris/SessionBus.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace mpris = melodrift::mpris;

constexpr double kBudgetMilliseconds = 50;

GVariant* metadataTitled(const std::string& title) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "mpris:trackid",
                        g_variant_new_object_path("/bench/track"));
  g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(title.c_str()));
  const char* artists[] = {"Bench", nullptr};
  g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, -1));
  g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(200000000));
  return g_variant_builder_end(&builder);
}

void turnLoop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Waits (serving the player) until the store shows `title`; the time it took
// in milliseconds, or a negative number after five seconds.
double waitForTitle(const std::string& title, Clock::time_point since) {
  const auto deadline = since + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    turnLoop();
    if (melodrift::NowPlayingWidgetStore::load().title() == title) {
      return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    }
  }
  return -1;
}

struct Figures {
  double median;
  double p90;
};

// Changes the title `changes` times with the follower in `argv` running.
std::optional<Figures> measure(mpris::MprisObject& player, const std::vector<std::string>& argv,
                               const std::string& label, int changes) {
  testsupport::ChildProcess follower(argv);
  // Until the follower has joined the bus, changes pass it by: warm up until one lands.
  bool warm = false;
  for (int attempt = 0; attempt < 100 && !warm; ++attempt) {
    const std::string title = label + " warm-up " + std::to_string(attempt);
    player.update(mpris::kPlayerInterface, {{"Metadata", metadataTitled(title)}});
    const auto since = Clock::now();
    while (!warm && Clock::now() - since < std::chrono::milliseconds(50)) {
      turnLoop();
      warm = melodrift::NowPlayingWidgetStore::load().title() == title;
    }
  }
  if (!warm) {
    std::cerr << "mpris-latency-bench: " << label << " published nothing\n";
    return std::nullopt;
  }
  std::vector<double> times;
  for (int change = 0; change < changes; ++change) {
    const std::string title = label + " change " + std::to_string(change);
    const auto before = Clock::now();
    player.update(mpris::kPlayerInterface, {{"Metadata", metadataTitled(title)}});
    const double milliseconds = waitForTitle(title, before);
    if (milliseconds < 0) {
      std::cerr << "mpris-latency-bench: " << label << " missed " << title << "\n";
      return std::nullopt;
    }
    times.push_back(milliseconds);
  }
  std::sort(times.begin(), times.end());
  return Figures{times[times.size() / 2], times[times.size() * 9 / 10]};
}

}  // namespace

int main(int argc, char** argv) {
  int changes = 20;
  if (argc == 3 && std::string(argv[1]) == "--changes") changes = std::max(1, std::atoi(argv[2]));
  testsupport::TemporaryDeviceRoot root;
  testsupport::PrivateSessionBus bus;
  std::string error;
  const auto connection = mpris::connectToSessionBus(error);
  if (!connection) {
    std::cerr << "mpris-latency-bench: " << error << "\n";
    return 1;
  }
  mpris::MprisObject::Handlers handlers;
  auto player = mpris::MprisObject::publish(
      connection.get(), std::string(mpris::kBusNamePrefix) + "bench", false, handlers, error);
  if (!player) {
    std::cerr << "mpris-latency-bench: " << error << "\n";
    return 1;
  }
  player->update(mpris::kPlayerInterface, {{"PlaybackStatus", g_variant_new_string("Playing")},
                                           {"Position", g_variant_new_int64(0)},
                                           {"CanControl", g_variant_new_boolean(TRUE)}});
  while (!player->ownsName()) g_main_context_iteration(nullptr, TRUE);

  const std::string built = testsupport::binaryDirectory();
  const auto bridge =
      measure(*player, {built + "/apps/mpris-bridge/mpris-bridge", "--root", root.path()}, "bridge",
              changes);
  const auto reference = measure(*player, {built + "/bench/mpris-latency-reference", root.path()},
                                 "reference", changes);
  if (!bridge || !reference) return 1;
  std::printf("player change to stored snapshot, %d changes (ms)\n", changes);
  std::printf("  mpris-bridge             median %6.2f  p90 %6.2f\n", bridge->median, bridge->p90);
  std::printf("  reference (signal, save) median %6.2f  p90 %6.2f\n", reference->median,
              reference->p90);
  std::printf("  ratio of medians %.2f; budget %.0f ms median: %s\n",
              bridge->median / reference->median, kBudgetMilliseconds,
              bridge->median <= kBudgetMilliseconds ? "met" : "MISSED");
  return bridge->median <= kBudgetMilliseconds ? 0 : 1;
}
