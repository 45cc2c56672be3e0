#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"

namespace testsupport {

// A session bus of the test's own, as dbus-run-session makes one: a
// dbus-daemon started for the test, whose address is put in
// DBUS_SESSION_BUS_ADDRESS for the test and every process it starts. The
// daemon ends with the object (or with the test process).
class PrivateSessionBus {
 public:
  // Throws when dbus-daemon is missing or does not start. With
  // `alsoAllowedUser`, that user's processes may join it too (a player that
  // refuses to run as root), and its socket is where they can reach it.
  explicit PrivateSessionBus(const std::string& alsoAllowedUser = "");
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }
  // Ends the daemon now: the bus goes away under its clients.
  void stop();

 private:
  std::unique_ptr<ChildProcess> daemon_;
  std::string configDirectory_;  // for a bus that allows another user
  std::string address_;
  std::optional<std::string> previousAddress_;
};

}  // namespace testsupport
