#include "platform/foundation/OpenedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Without O_NONBLOCK opening a FIFO waits for a writer; the type check after
// opening refuses it, and a device or directory, before anything is read.
constexpr int kReadAsFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

std::string openingProblem(int error) {
  return error == ELOOP ? "it is a symbolic link"
                        : std::string("cannot open it: ") + std::strerror(error);
}

// Opens `path` one component at a time, refusing a symbolic link anywhere on
// the way (O_NOFOLLOW alone guards only the last component).
int openWithNoLinkOnTheWay(const std::string& path, std::string& problem) {
  if (path.empty() || path[0] != '/') {
    problem = "the path is not absolute";
    return -1;
  }
  int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) problem = openingProblem(errno);
  std::size_t start = 1;
  while (directory >= 0) {
    const std::size_t slash = path.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string name = path.substr(start, last ? std::string::npos : slash - start);
    start = slash + 1;
    if (name.empty() && !last) continue;
    if (name.empty()) {
      problem = "the path names a directory";
      break;
    }
    const int next =
        ::openat(directory, name.c_str(),
                 last ? kReadAsFileFlags : O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    ::close(directory);
    if (next < 0) {
      problem = !last && (error == ELOOP || error == ENOTDIR)
                    ? "the path goes through a symbolic link or a non-directory"
                    : openingProblem(error);
      return -1;
    }
    if (last) return next;
    directory = next;
  }
  if (directory >= 0) ::close(directory);
  return -1;
}

}  // namespace

OpenedFile OpenedFile::open(const std::string& path, bool refusesLinksOnTheWay) {
  OpenedFile opened;
  opened.file = FileDescriptor(refusesLinksOnTheWay ? openWithNoLinkOnTheWay(path, opened.problem)
                                                    : ::open(path.c_str(), kReadAsFileFlags));
  if (!opened.file.valid()) {
    if (opened.problem.empty()) opened.problem = openingProblem(errno);
  } else if (::fstat(opened.file.get(), &opened.info) != 0) {
    opened.problem = std::strerror(errno);
  } else if (!S_ISREG(opened.info.st_mode)) {
    opened.problem = "not a regular file";
  }
  if (!opened.problem.empty()) opened.file = FileDescriptor(-1);
  return opened;
}

}  // namespace platform
