/*
 * Starts a dbus-daemon, learns its address through a pipe and publishes it in
 * DBUS_SESSION_BUS_ADDRESS, keeping the earlier value for the destructor to put back. Without
 * another user the daemon runs with its standard session configuration; with one, a configuration
 * and socket directory are generated under /tmp and removed at the end.
 */
#include "tests/support/PrivateSessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

// A session bus's rules, for this process's user and one more.
std::string configAllowing(const std::string& directory, const std::string& otherUser) {
  const passwd* self = ::getpwuid(::geteuid());
  const std::string selfName = self != nullptr ? self->pw_name : "root";
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         directory +
         "/bus</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow user=\"" +
         selfName +
         "\"/>\n"
         "    <allow user=\"" +
         otherUser +
         "\"/>\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

}  // namespace

PrivateSessionBus::PrivateSessionBus(const std::string& alsoAllowedUser) {
  if (!findProgram("dbus-daemon"))
    throw std::runtime_error("dbus-daemon is missing: run scripts/install-deps");
  // With --nofork the daemon stays the very process that daemon_ holds, so killing that child ends
  // the bus.
  std::vector<std::string> argv{"dbus-daemon", "--nofork", "--nopidfile"};
  if (alsoAllowedUser.empty()) {
    argv.emplace_back("--session");
  } else {
    char pattern[] = "/tmp/melodrift-bus-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has replaced the X's in place, and made the directory accessible to its owner only.
    configDirectory_ = pattern;
    // The other user reaches the socket through it.
    ::chmod(pattern, 0755);
    const std::string config = configDirectory_ + "/session.conf";
    std::ofstream(config) << configAllowing(configDirectory_, alsoAllowedUser);
    argv.push_back("--config-file=" + config);
  }
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  argv.push_back("--print-address=" + std::to_string(pipe[1]));
  // The daemon writes its address to the descriptor named in its arguments. The parent then closes
  // its own copy of the write end, so a daemon that exits early gives end of file rather than a
  // wait for the timeout.
  daemon_ = std::make_unique<ChildProcess>(argv, "", pipe[1]);
  ::close(pipe[1]);
  std::string line;
  char buffer[256];
  pollfd waiting{pipe[0], POLLIN, 0};
  // The address may arrive in pieces, so reading goes on until a newline; the five seconds limit
  // each wait, not the whole loop.
  while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, 5000) > 0) {
    const ssize_t count = ::read(pipe[0], buffer, sizeof buffer);
    if (count <= 0) break;
    line.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe[0]);
  if (line.find('\n') == std::string::npos) throw std::runtime_error("dbus-daemon gave no address");
  address_ = line.substr(0, line.find('\n'));
  // An unset variable leaves previousAddress_ without a value, distinct from an empty string, so
  // the destructor knows whether to restore or unset it.
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress_ = previous;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  // The daemon is killed before the directory holding its socket is removed.
  stop();
  if (!configDirectory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(configDirectory_, ignored);
  }
  if (previousAddress_) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

// The environment variable keeps the dead bus's address until the destructor runs, which calls
// this again.
void PrivateSessionBus::stop() { daemon_->kill(); }

}  // namespace testsupport
