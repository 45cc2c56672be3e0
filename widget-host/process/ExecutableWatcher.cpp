/*
 * Watches the folder of an executable and tells when a different, runnable file has settled at its
 * path. Events only start or restart a quiet period; the decision comes from comparing the file's
 * identity with the one last accepted.
 */
#include "widget-host/process/ExecutableWatcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

ExecutableWatcher::ExecutableWatcher(std::string path) : path_(std::move(path)) {
  const std::filesystem::path file(path_);
  name_ = file.filename().string();
  // The folder is watched, not the file, because a replacement by rename is a new inode that a
  // watch on the old file would miss.
  watch_.add(file.parent_path().empty() ? std::string(".") : file.parent_path().string(),
             IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB | IN_MODIFY);
  running_ = look();
}

ExecutableWatcher::Identity ExecutableWatcher::look() const {
  struct stat file {};
  if (::stat(path_.c_str(), &file) != 0) return {};
  return Identity{
      static_cast<long long>(file.st_dev), static_cast<long long>(file.st_ino),
      static_cast<long long>(file.st_size),
      static_cast<long long>(file.st_mtim.tv_sec) * 1000000000LL + file.st_mtim.tv_nsec};
}

bool ExecutableWatcher::rebuilt(Clock::time_point now) {
  for (const auto& event : watch_.take()) {
    if (event.name == name_ || event.name.empty()) lastEvent_ = now;
  }
  if (!lastEvent_ || now - *lastEvent_ < kSettle) return false;
  // Cleared before looking, so one burst of events is judged once, whatever the outcome.
  lastEvent_.reset();
  const Identity current = look();
  // Touched but the same file, or not there (yet): nothing to restart.
  if (current == running_ || current.inode < 0 || ::access(path_.c_str(), X_OK) != 0) return false;
  running_ = current;
  return true;
}

std::optional<ExecutableWatcher::Clock::time_point> ExecutableWatcher::settlesAt() const {
  if (!lastEvent_) return std::nullopt;
  return *lastEvent_ + kSettle;
}

}  // namespace platform
