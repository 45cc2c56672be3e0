#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/foundation/FileDescriptor.h"

namespace platform {

// A regular file another process may have put in place, opened to be read.
// Opening never waits (a FIFO is refused, not waited on), and a device, a
// directory or a symbolic link at the end of the path is refused before
// anything is read.
struct OpenedFile {
  FileDescriptor file{-1};
  struct stat info {};
  std::string problem;  // why it was not opened; empty when it was

  // With `refusesLinksOnTheWay`, a symbolic link anywhere on the path is refused too.
  static OpenedFile open(const std::string& path, bool refusesLinksOnTheWay);
};

}  // namespace platform
