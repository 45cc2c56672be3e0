/*
 * Runs the demo player as a child process on a temporary device root and checks it from outside.
 * The test reads published state back through NowPlayingWidgetStore and sends intents over the
 * delivery socket. Both sides work on separate schedules, so each step waits by polling for the
 * effect of the one before it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <thread>

#include "platform/intents/IntentDeliveryClient.h"
#include "platform/intents/IntentDeliverySocket.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

// Polls until `done` holds or five seconds pass.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last check, for a condition that came true during the final sleep.
  return done();
}

TEST(PlayerProcess, ObeysAnIntentAndStopsCleanlyLeavingTheLastStatePublished) {
  testsupport::TemporaryDeviceRoot root;
  const std::string playlist = root.path() + "/playlist.json";
  std::ofstream(playlist) << R"({"tracks": [{"title": "One", "artist": "Ada", "duration": 200},
                                            {"title": "Two", "artist": "Ben", "duration": 180}]})";
  const std::string player = testsupport::binaryDirectory() + "/examples/demo-player/demo-player";
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(player.c_str(), player.c_str(), "run", "--playlist", playlist.c_str(), "--root",
            root.path().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A failed fork gives -1, which kill would take as every process it may signal, so the reaper
  // must not be built with it.
  ASSERT_GT(child, 0);
  // Whatever fails below, the player does not outlive the test.
  const std::unique_ptr<void, std::function<void(void*)>> reaper(reinterpret_cast<void*>(1), [child](void*) {
    // Zero means still running. Once the test has reaped the child, waitpid gives -1 and no signal
    // goes to a pid that may be in use again.
    if (::waitpid(child, nullptr, WNOHANG) == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  });
  ASSERT_TRUE(eventually([] { return NowPlayingWidgetStore::load().title() == "One"; }));
  ASSERT_TRUE(eventually([] { return std::filesystem::exists(platform::IntentDeliverySocket::path()); }));

  EXPECT_EQ(platform::IntentDeliveryClient::deliverIntent("SkipNextIntent").status,
            platform::DeliveryOutcome::Status::delivered);
  EXPECT_TRUE(eventually([] { return NowPlayingWidgetStore::load().title() == "Two"; }));
  EXPECT_EQ(platform::IntentDeliveryClient::deliverIntent("EjectDiscIntent").status,
            platform::DeliveryOutcome::Status::refused);

  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = 0;
  // This wait also reaps the child and fills status for the check below.
  ASSERT_TRUE(eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The store outlives the process: "Two" has stood since the skip, and the refused intent left it
  // alone.
  EXPECT_EQ(NowPlayingWidgetStore::load().title(), "Two");
  EXPECT_FALSE(std::filesystem::exists(platform::IntentDeliverySocket::path()));
}

}  // namespace
}  // namespace melodrift
