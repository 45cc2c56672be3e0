#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

// What the kernel reports of changes to files in some directories (inotify):
// a descriptor that becomes readable when something happened, and the events.
// Waiting costs nothing: no file is opened or read until an event comes.
class DirectoryWatch {
 public:
  struct Event {
    std::string directory;
    std::string name;  // the file's name in the directory; empty for the directory itself
    std::uint32_t mask;
  };

  DirectoryWatch();
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Readable when events are waiting; -1 when the kernel gave no watch at all.
  int descriptor() const { return descriptor_; }
  // Starts watching `directory` for the events in `mask` (IN_* flags); false
  // when it cannot (it does not exist). Watching a directory twice is one watch.
  bool add(const std::string& directory, std::uint32_t mask);
  bool watches(const std::string& directory) const;
  // Every event that has come, without waiting.
  std::vector<Event> take();

 private:
  int descriptor_;
  std::map<int, std::string> directories_;
};

}  // namespace platform
