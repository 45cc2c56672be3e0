#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The directory that holds the simulated phone: the key-value suites, the App
// Group containers and the intent sockets. Resolved in this order: a path set
// with `override` (a tool's --root flag), the MELODRIFT_DEVICE_ROOT
// environment variable, then ${XDG_DATA_HOME:-~/.local/share}/melodrift-device.
class DeviceRoot {
 public:
  static std::string path();
  static void override(std::string path);
  // Creates the root (0700) when missing; false when it cannot be had.
  static bool ensureExists();
  // Creates <root>/<relativePath> and its parents (0700) when missing; its
  // path, or nothing when it cannot be had. The caller vets relativePath.
  static std::optional<std::string> ensureDirectory(std::string_view relativePath);
  // A tool that only reads must not create a root it was pointed at by mistake:
  // why `path` is no device root to read (missing, not a folder), or nothing.
  static std::optional<std::string> problemReading(const std::string& path);
};

}  // namespace platform
