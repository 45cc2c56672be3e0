// The bridge against mpd 0.23 with mpDris2, its MPRIS side: mpd on 127.0.0.1
// and a free port with a configuration and music folder of the test's own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "platform/foundation/FileDescriptor.h"
#include "tests/apps/mpris-bridge/RealPlayerTest.h"

namespace melodrift {
namespace {

// A loopback port nobody listens on now.
int freePort() {
  const platform::FileDescriptor probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// One command list to mpd; true when it answered OK.
bool tellMpd(int port, const std::string& commands) {
  const platform::FileDescriptor connection(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return false;
  const std::string text = "command_list_begin\n" + commands + "command_list_end\nclose\n";
  if (::send(connection.get(), text.data(), text.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(text.size()))
    return false;
  std::string answer;
  char buffer[512];
  ssize_t count = 0;
  while ((count = ::recv(connection.get(), buffer, sizeof buffer, 0)) > 0)
    answer.append(buffer, static_cast<std::size_t>(count));
  // The greeting "OK MPD ..." and then the list's own "OK".
  return answer.find("\nOK\n") != std::string::npos;
}

class MpdBridgeTest : public RealPlayerTest {};

TEST_F(MpdBridgeTest, FollowsMpdThroughMpDris2AndDrivesIt) {
  requirePrograms({"mpd", "mpDris2", "playerctl", "dbus-daemon", "ffmpeg"});
  bus_ = std::make_unique<testsupport::PrivateSessionBus>();
  const std::string library = sharedFolder("library");
  makeAlbum(library, "flac");
  const int port = freePort();
  ASSERT_NE(port, 0);
  const std::string state = root_.path() + "/mpd";
  std::filesystem::create_directories(state);
  // A null output that keeps real time, as a sound card would.
  std::ofstream(state + "/mpd.conf")
      << "music_directory \"" << library << "\"\n"
      << "db_file \"" << state << "/database\"\n"
      << "state_file \"" << state << "/state\"\n"
      << "bind_to_address \"127.0.0.1\"\nport \"" << port << "\"\n"
      << "zeroconf_enabled \"no\"\n"
      << "audio_output {\n  type \"null\"\n  name \"silence\"\n  sync \"yes\"\n}\n";
  testsupport::ChildProcess mpd({"mpd", "--no-daemon", "--stderr", state + "/mpd.conf"},
                                state + "/mpd.log");
  // mpd scans the folder when it starts; the files can be queued once it has.
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        return tellMpd(port, "clear\nadd \"disc 1/1-track.flac\"\nadd \"disc 2/2-track.flac\"\n");
      },
      std::chrono::seconds(10)))
      << testsupport::readFile(state + "/mpd.log");
  std::ofstream(state + "/mpDris2.conf")
      << "[Connection]\nhost = 127.0.0.1\nport = " << port << "\nmusic_dir = " << library
      << "\n[Bling]\nnotify = False\nmmkeys = False\n";
  testsupport::ChildProcess mpDris2(
      {"env", "HOME=" + state, "mpDris2", "--config=" + state + "/mpDris2.conf"},
      state + "/mpDris2.log");
  RunningBridge bridge(root_.path());
  ASSERT_TRUE(bridge.listens()) << bridge.log();
  ASSERT_TRUE(tellMpd(port, "play 0\n"));

  checkEverything(bridge, {.player = "mpd"});
}

}  // namespace
}  // namespace melodrift
