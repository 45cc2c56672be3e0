#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/foundation/URL.h"

namespace platform {

// File-system services: App Group containers and deleting files.
//
// A process belongs to the App Groups listed in MELODRIFT_APP_GROUPS
// (comma-separated) when that variable is set, else to the groups its program
// declares with `addDefaultApplicationGroup`.
class FileManager {
 public:
  static FileManager& defaultManager();

  // Declares a group the program belongs to when MELODRIFT_APP_GROUPS is unset.
  void addDefaultApplicationGroup(std::string group);
  // Replaces membership outright, ignoring the setting and the defaults (tests
  // take it away with an empty list); nullopt restores the normal rule.
  void overrideApplicationGroups(std::optional<std::vector<std::string>> groups);

  // The group's shared container directory <root>/AppGroups/<group>/, created
  // (0700) on first use; nothing when the process does not belong to the group.
  std::optional<URL> containerURLForSecurityApplicationGroupIdentifier(std::string_view group);
  // Where that container is or will be, without creating it: for a process
  // that only reads, which must leave the device as it found it.
  std::optional<URL> existingContainerURL(std::string_view group);

  // Deletes the file at a file URL; false with `error` set on failure (a
  // missing file is one).
  bool removeItemAtURL(const URL& url, std::error_code& error);

 private:
  FileManager() = default;
  bool belongsTo(std::string_view group);

  std::mutex mutex_;
  std::vector<std::string> defaultGroups_;
  std::optional<std::vector<std::string>> overriddenGroups_;
};

}  // namespace platform
