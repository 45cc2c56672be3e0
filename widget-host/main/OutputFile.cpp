/*
 * Writes a command's result to a file or to standard output, and checks a target folder ahead of
 * time. Both functions return nothing on success and a message otherwise, and both treat "-" as
 * standard output.
 */
#include "widget-host/main/OutputFile.h"
#include "platform/foundation/WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace platform {
namespace {

// Takes the error as a number, since later calls may change errno, and names the requested path
// rather than the temporary one.
std::string failure(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

// The folder a file at `path` goes into ("." for a bare name).
std::string folderOf(const std::string& path) {
  const auto folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

}  // namespace

std::optional<std::string> writeOutputFile(const std::string& path, std::string_view bytes,
                                           std::ostream& standardOutput) {
  if (path == "-") {
    standardOutput.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    standardOutput.flush();
    // Tested after the flush, so a failure held back by buffering is seen too.
    if (!standardOutput) return "cannot write to standard output";
    return std::nullopt;
  }
  // O_EXCL with a fresh name, not mkstemp: mkstemp's 0600 would ignore the umask.
  const std::string stem =
      folderOf(path) + "/." + std::filesystem::path(path).filename().string() + ".";
  std::random_device entropy;
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    // "out/a.png" gives a name like "out/.a.png.123.tmp"; staying in the same folder keeps the
    // rename within one filesystem.
    temporary = stem + std::to_string(entropy()) + ".tmp";
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try.
    if (descriptor < 0 && errno != EEXIST) return failure(path, errno);
  }
  if (descriptor < 0) return failure(path, EEXIST);
  int error = writeAll(descriptor, bytes) ? 0 : errno;
  // Close can report a delayed write error, but the first error is the one kept.
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure(path, error);
  }
  return std::nullopt;
}

std::optional<std::string> outputFolderProblem(const std::string& path) {
  if (path == "-") return std::nullopt;
  const std::string folder = folderOf(path);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return failure(path, errno);
  if (!S_ISDIR(info.st_mode)) return failure(path, ENOTDIR);
  // Creating an entry in a folder needs search permission as well as write.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return failure(path, errno);
  return std::nullopt;
}

}  // namespace platform
