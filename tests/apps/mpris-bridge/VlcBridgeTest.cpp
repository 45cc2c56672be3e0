// The bridge against VLC 3.0 with its D-Bus control, which owns two bus
// names from two connections of one process and announces each change twice.
#include <unistd.h>

#include "tests/apps/mpris-bridge/RealPlayerTest.h"

namespace melodrift {
namespace {

class VlcBridgeTest : public RealPlayerTest {};

TEST_F(VlcBridgeTest, FollowsVlcSteadilyAndDrivesIt) {
  requirePrograms({"cvlc", "playerctl", "dbus-daemon", "ffmpeg", "setpriv"});
  // VLC refuses to run as root: then it runs as nobody, on a bus that lets both in.
  const bool asRoot = ::geteuid() == 0;
  bus_ = std::make_unique<testsupport::PrivateSessionBus>(asRoot ? "nobody" : "");
  const auto files = makeAlbum(sharedFolder("album"), "mp3");
  const std::string home = sharedFolder("vlc-home");
  if (asRoot) {
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
  }
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(bridge.listens()) << bridge.log();
  std::vector<std::string> argv;
  if (asRoot) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  // VLC keeps the covers it extracts in its cache, which is in its own home (the tests'
  // cache is not the user's it runs as).
  argv.insert(argv.end(), {"env", "-u", "XDG_CACHE_HOME", "HOME=" + home, "cvlc", "--intf", "dummy",
                           "--control", "dbus", "--aout", "adummy", "--no-video"});
  argv.insert(argv.end(), files.begin(), files.end());
  testsupport::ChildProcess vlc(argv, root_.path() + "/vlc.log");

  checkEverything(bridge, {.player = "vlc", .steadySeconds = 20, .maxSteadyWrites = 2});
  EXPECT_TRUE(bridge.logged("another name of")) << bridge.log();
}

}  // namespace
}  // namespace melodrift
