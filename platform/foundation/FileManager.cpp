/*
 * Locates App Group containers below the device root and deletes files. Both container lookups
 * first check the group's name and the process's membership, then part ways: one creates the
 * directory, the other only builds its path. Membership state is shared through the single manager
 * and guarded by its mutex.
 */
#include "platform/foundation/FileManager.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/ReverseDNSName.h"

namespace platform {
namespace {

// Empty items are dropped but spaces are kept: "a,,b," gives a and b, while "a, b" gives a second
// group that starts with a space.
std::vector<std::string> splitGroups(std::string_view list) {
  std::vector<std::string> groups;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto item = list.substr(0, comma);
    if (!item.empty()) groups.emplace_back(item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return groups;
}

}  // namespace

FileManager& FileManager::defaultManager() {
  static FileManager manager;
  return manager;
}

void FileManager::addDefaultApplicationGroup(std::string group) {
  std::lock_guard lock(mutex_);
  if (std::find(defaultGroups_.begin(), defaultGroups_.end(), group) == defaultGroups_.end()) {
    defaultGroups_.push_back(std::move(group));
  }
}

void FileManager::overrideApplicationGroups(std::optional<std::vector<std::string>> groups) {
  std::lock_guard lock(mutex_);
  overriddenGroups_ = std::move(groups);
}

// The first source present decides alone: the override, then the variable, then the defaults. A
// variable set to an empty text therefore means no groups.
bool FileManager::belongsTo(std::string_view group) {
  std::lock_guard lock(mutex_);
  const auto listed = [group](const std::vector<std::string>& groups) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
  };
  if (overriddenGroups_) return listed(*overriddenGroups_);
  if (const char* setting = std::getenv("MELODRIFT_APP_GROUPS"); setting != nullptr) {
    return listed(splitGroups(setting));
  }
  return listed(defaultGroups_);
}

std::optional<URL> FileManager::containerURLForSecurityApplicationGroupIdentifier(
    std::string_view group) {
  // The name becomes a directory name: anything that could leave AppGroups/ is refused.
  if (!isReverseDNSName(group) || !belongsTo(group)) return std::nullopt;
  const auto directory = DeviceRoot::ensureDirectory("AppGroups/" + std::string(group));
  if (!directory) return std::nullopt;
  return URL::fileURL(*directory + "/");
}

// Builds the same path as the creating call but makes nothing, so a URL returned here may name a
// directory that does not exist yet.
std::optional<URL> FileManager::existingContainerURL(std::string_view group) {
  if (!isReverseDNSName(group) || !belongsTo(group)) return std::nullopt;
  std::string root = DeviceRoot::path();
  if (!root.empty() && root.back() != '/') root += '/';
  return URL::fileURL(root + "AppGroups/" + std::string(group) + "/");
}

bool FileManager::removeItemAtURL(const URL& url, std::error_code& error) {
  if (!url.isFileURL()) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  // A symbolic link is removed itself, not its target.
  if (::unlink(url.path().c_str()) != 0) {
    error = std::error_code(errno, std::generic_category());
    return false;
  }
  error.clear();
  return true;
}

}  // namespace platform
