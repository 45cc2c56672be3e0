#pragma once

#include <optional>
#include <string>

namespace platform {

// Where the running host application listens for intents and deep links: a
// Unix domain socket in a 0700 directory under the device root.
struct IntentDeliverySocket {
  // <device root>/run/host-application/intents.sock
  static std::string path();
  // Creates the socket's directory (0700) and gives its path; nothing when
  // the directory cannot be made private to this user.
  static std::optional<std::string> preparedPath();
};

}  // namespace platform
