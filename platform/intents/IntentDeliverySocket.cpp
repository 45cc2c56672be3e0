/*
 * Works out the socket's path and, for the listening side, makes both directories above it private
 * before handing it out.
 */
#include "platform/intents/IntentDeliverySocket.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/DeviceRoot.h"

namespace platform {
namespace {

std::string directory() { return DeviceRoot::path() + "/run/host-application"; }

// A private directory: made 0700 when missing, refused when it is someone
// else's or open to others.
bool ensurePrivateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // A symbolic link fails this test, since lstat looks at the link itself.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_uid != ::geteuid()) return false;
  // Mode 0755 leaves 0055 under the mask and is tightened to 0700.
  if ((info.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::string IntentDeliverySocket::path() { return directory() + "/intents.sock"; }

std::optional<std::string> IntentDeliverySocket::preparedPath() {
  if (!DeviceRoot::ensureExists()) return std::nullopt;
  // mkdir makes one level, so the parent comes first.
  if (!ensurePrivateDirectory(DeviceRoot::path() + "/run")) return std::nullopt;
  if (!ensurePrivateDirectory(directory())) return std::nullopt;
  return path();
}

}  // namespace platform
