#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace melodrift {

// Which file a path led to, and which version of it: equal identities name
// the same bytes (an editor that rewrites a file changes its size or time,
// an atomic writer its inode).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;

  static FileIdentity of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
  }
};

}  // namespace melodrift
