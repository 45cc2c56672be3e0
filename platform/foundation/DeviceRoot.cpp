/*
 * Finds the directory holding the simulated device and creates it, or folders below it, on demand.
 * The override lives in a function-local static guarded by one mutex. Both creating calls start
 * from path(), which takes that lock, so code here must not hold it when calling them. Without an
 * override, the environment is read again on each lookup.
 */
#include "platform/foundation/DeviceRoot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex& rootMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& overridden() {
  static std::string path;
  return path;
}

std::string fromEnvironment() {
  if (const char* root = std::getenv("MELODRIFT_DEVICE_ROOT"); root != nullptr && *root != '\0') {
    return root;
  }
  // A relative or empty XDG_DATA_HOME is skipped.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/melodrift-device";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : "/tmp") +
         "/.local/share/melodrift-device";
}

bool makeDirectories(const std::string& path) {
  // Creates each prefix in turn, /a and then /a/b for /a/b; starting at 1 keeps the leading slash
  // from giving an empty prefix.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes back for a plain file, so the end result is checked to be a directory.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string DeviceRoot::path() {
  std::lock_guard lock(rootMutex());
  // An empty override counts as none.
  return overridden().empty() ? fromEnvironment() : overridden();
}

void DeviceRoot::override(std::string path) {
  std::lock_guard lock(rootMutex());
  overridden() = std::move(path);
}

bool DeviceRoot::ensureExists() { return makeDirectories(path()); }

std::optional<std::string> DeviceRoot::ensureDirectory(std::string_view relativePath) {
  std::string directory = path();
  if (!directory.empty() && directory.back() != '/') directory += '/';
  directory += relativePath;
  if (!makeDirectories(directory)) return std::nullopt;
  return directory;
}

std::optional<std::string> DeviceRoot::problemReading(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return "the device root " + path + " does not exist";
    return "cannot read the device root " + path + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) return "the device root " + path + " is not a directory";
  return std::nullopt;
}

}  // namespace platform
