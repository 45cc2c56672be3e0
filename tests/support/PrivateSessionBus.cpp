/*
 * Runs a dbus-daemon as a child process, reads the address it prints through a pipe, and keeps
 * DBUS_SESSION_BUS_ADDRESS set to it until destruction, when the earlier value or its absence is
 * restored. The environment belongs to the whole process, so overlapping instances have to end in
 * reverse order.
 */
#include "tests/support/PrivateSessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

PrivateSessionBus::PrivateSessionBus() {
  if (!findProgram("dbus-daemon"))
    throw std::runtime_error("dbus-daemon is missing: run scripts/install-deps");
  // Close-on-exec keeps the read end out of the daemon; ChildProcess lifts it for the write end
  // alone.
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--print-address=" + std::to_string(pipe[1])},
      "", pipe[1]);
  ::close(pipe[1]);
  std::string line;
  char buffer[256];
  pollfd waiting{pipe[0], POLLIN, 0};
  // The address may arrive in pieces, and each wait lasts up to five seconds. With our write end
  // closed, a daemon that dies gives end of file at once.
  while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, 5000) > 0) {
    const ssize_t count = ::read(pipe[0], buffer, sizeof buffer);
    if (count <= 0) break;
    line.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe[0]);
  if (line.find('\n') == std::string::npos) throw std::runtime_error("dbus-daemon gave no address");
  address_ = line.substr(0, line.find('\n'));
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress_ = previous;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  stop();
  if (previousAddress_) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

void PrivateSessionBus::stop() { daemon_->kill(); }

}  // namespace testsupport
