#include "platform/foundation/DirectoryWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

DirectoryWatch::DirectoryWatch() : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DirectoryWatch::~DirectoryWatch() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool DirectoryWatch::add(const std::string& directory, std::uint32_t mask) {
  if (descriptor_ < 0) return false;
  // IN_ONLYDIR: a file put where the directory should be is not watched instead.
  const int watch =
      ::inotify_add_watch(descriptor_, directory.c_str(), mask | IN_ONLYDIR | IN_DONT_FOLLOW);
  if (watch < 0) return false;
  directories_[watch] = directory;
  return true;
}

bool DirectoryWatch::watches(const std::string& directory) const {
  for (const auto& [watch, watched] : directories_) {
    if (watched == directory) return true;
  }
  return false;
}

std::vector<DirectoryWatch::Event> DirectoryWatch::take() {
  std::vector<Event> events;
  if (descriptor_ < 0) return events;
  // Aligned as the kernel writes its records.
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t offset = 0; offset < count;) {
      inotify_event record;
      std::memcpy(&record, buffer + offset, sizeof record);
      const char* name = buffer + offset + sizeof record;
      offset += static_cast<ssize_t>(sizeof record + record.len);
      if ((record.mask & IN_Q_OVERFLOW) != 0) {
        // Events were lost: the caller must assume anything changed.
        events.push_back(Event{{}, {}, record.mask});
        continue;
      }
      if ((record.mask & IN_IGNORED) != 0) {
        // The directory went away: its watch is gone with it.
        directories_.erase(record.wd);
        continue;
      }
      const auto directory = directories_.find(record.wd);
      if (directory == directories_.end()) continue;
      events.push_back(Event{directory->second,
                             record.len > 0 ? std::string(name, ::strnlen(name, record.len)) : "",
                             record.mask});
    }
  }
  return events;
}

}  // namespace platform
