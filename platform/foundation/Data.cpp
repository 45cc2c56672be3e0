#include "platform/foundation/Data.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/OpenedFile.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WriteAll.h"

namespace platform {
namespace {

// Tries at a fresh temporary name when one is already taken.
constexpr int kCreateAttempts = 8;

struct SplitPath {
  std::string directory;
  std::string name;
};

std::optional<SplitPath> splitPath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return std::nullopt;
  return SplitPath{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Temporaries are named ".<name>.tmp-<pid>-<random>", so the writer's pid can
// be read back from the name.
std::string temporaryPrefix(const std::string& name) { return "." + name + ".tmp-"; }

std::string temporaryName(const std::string& name) {
  // O_EXCL keeps names unique; randomness only makes a clash with a stale or
  // foreign file unlikely, so a counter stands in when no entropy is at hand.
  static std::atomic<unsigned long long> counter{0};
  unsigned long long random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    random = (static_cast<unsigned long long>(::time(nullptr)) << 20) ^ counter.fetch_add(1);
  }
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%ld-%016llx", static_cast<long>(::getpid()), random);
  return temporaryPrefix(name) + suffix;
}

// The writer pid of one of our temporaries for `name`, or nothing when the
// entry is not one of ours.
std::optional<pid_t> temporaryWriter(const std::string& entry, const std::string& name) {
  const std::string prefix = temporaryPrefix(name);
  if (entry.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rest = entry.substr(prefix.size());
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || rest.size() - dash - 1 != 16) return std::nullopt;
  long pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (rest[i] < '0' || rest[i] > '9' || pid > 1'000'000'000) return std::nullopt;
    pid = pid * 10 + (rest[i] - '0');
  }
  for (std::size_t i = dash + 1; i < rest.size(); ++i) {
    const char c = rest[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return static_cast<pid_t>(pid);
}

bool processIsAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// A writer killed between creating its temporary and renaming it leaves the
// temporary behind; remove those of dead writers so they do not pile up.
void removeStaleTemporaries(const SplitPath& target) {
  DIR* directory = ::opendir(target.directory.c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string entryName = entry->d_name;
    const auto writer = temporaryWriter(entryName, target.name);
    if (writer && !processIsAlive(*writer)) {
      ::unlinkat(::dirfd(directory), entryName.c_str(), 0);
    }
  }
  ::closedir(directory);
}

bool syncDirectory(const std::string& path) {
  FileDescriptor directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.valid() && ::fsync(directory.get()) == 0;
}

// A file-backed Data goes from its file in pieces, so copying a large cover
// never holds it whole.
bool writeData(int fd, const Data& data) {
  const auto bytes = [](const std::uint8_t* start, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(start), size);
  };
  if (data.size() < Data::kFileBackedBytes) return writeAll(fd, bytes(data.data(), data.size()));
  std::vector<std::uint8_t> piece(64 * 1024);
  for (std::size_t offset = 0; offset < data.size();) {
    const std::size_t got = data.copyBytes(offset, piece.data(), piece.size());
    if (got == 0 || !writeAll(fd, bytes(piece.data(), got))) return false;
    offset += got;
  }
  return true;
}

bool writeInPlace(const std::string& path, const Data& data) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  return file.valid() && writeData(file.get(), data) && file.close();
}

bool writeAtomically(const std::string& path, const Data& data) {
  const auto target = splitPath(path);
  if (!target) return false;
  removeStaleTemporaries(*target);
  std::string temporary;
  int created = -1;
  for (int attempt = 0; attempt < kCreateAttempts && created < 0; ++attempt) {
    temporary = target->directory + "/" + temporaryName(target->name);
    created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (created < 0 && errno != EEXIST) return false;
  }
  FileDescriptor file(created);
  if (!file.valid()) return false;
  const bool written = writeData(file.get(), data) && ::fsync(file.get()) == 0 && file.close() &&
                       ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename is durable only once the directory entry is on disk.
  return syncDirectory(target->directory);
}

}  // namespace

// The bytes in memory, or an open file read on demand (then `bytes` fills once).
struct Data::Storage {
  explicit Storage(std::vector<std::uint8_t> inMemory)
      : bytes(std::move(inMemory)), size(bytes.size()) {
    std::call_once(filled, [] {});
  }
  Storage(int fd, std::size_t fileSize) : file(fd), size(fileSize) {}

  const std::vector<std::uint8_t>& whole() const {
    std::call_once(filled, [this] {
      bytes.resize(size);
      bytes.resize(readAt(0, bytes.data(), size));
    });
    return bytes;
  }

  std::size_t readAt(std::size_t offset, std::uint8_t* destination, std::size_t count) const {
    std::size_t copied = 0;
    while (copied < count) {
      const ssize_t got = ::pread(file.get(), destination + copied, count - copied,
                                  static_cast<off_t>(offset + copied));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      copied += static_cast<std::size_t>(got);
    }
    return copied;
  }

  FileDescriptor file{-1};
  mutable std::once_flag filled;
  mutable std::vector<std::uint8_t> bytes;
  std::size_t size;
};

Data::Data(std::vector<std::uint8_t> bytes)
    : storage_(std::make_shared<const Storage>(std::move(bytes))) {}

const std::vector<std::uint8_t>& Data::bytes() const {
  static const std::vector<std::uint8_t> none;
  return storage_ ? storage_->whole() : none;
}

std::size_t Data::size() const { return storage_ ? storage_->size : 0; }

std::size_t Data::copyBytes(std::size_t offset, std::uint8_t* destination,
                            std::size_t count) const {
  if (offset >= size()) return 0;
  count = std::min(count, size() - offset);
  if (!storage_->file.valid()) {
    std::memcpy(destination, storage_->bytes.data() + offset, count);
    return count;
  }
  return storage_->readAt(offset, destination, count);
}

bool Data::operator==(const Data& other) const {
  return size() == other.size() && (storage_ == other.storage_ || bytes() == other.bytes());
}

std::optional<Data> Data::contentsOf(const URL& url) {
  if (!url.isFileURL()) return std::nullopt;
  FileDescriptor file(::open(url.path().c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::nullopt;
  return readOpened(file, S_ISREG(info.st_mode), static_cast<std::size_t>(info.st_size),
                    std::numeric_limits<std::size_t>::max());
}

std::optional<Data> Data::contentsOf(const URL& url, ReadingOptions options) {
  return readFile(url, options).data;
}

FileReading Data::readFile(const URL& url, ReadingOptions options) {
  const auto refused = [](std::string problem) {
    return FileReading{std::nullopt, std::move(problem)};
  };
  if (!url.isFileURL()) return refused("not a file URL");
  OpenedFile opened = OpenedFile::open(url.path(), options.refusesLinksOnTheWay);
  if (!opened.problem.empty()) return refused(opened.problem);
  FileDescriptor& file = opened.file;
  const struct stat& info = opened.info;
  if (static_cast<std::uintmax_t>(info.st_size) > options.maximumBytes) {
    return refused(std::to_string(info.st_size) + " bytes, more than the " +
                   std::to_string(options.maximumBytes) + " allowed");
  }
  auto data = readOpened(file, true, static_cast<std::size_t>(info.st_size), options.maximumBytes);
  if (!data) return refused(std::string("cannot read it: ") + std::strerror(errno));
  return {std::move(data), {}};
}

std::optional<Data> Data::readOpened(FileDescriptor& file, bool regular, std::size_t size,
                                     std::size_t maximumBytes) {
  if (regular && size >= kFileBackedBytes) {
    return Data(std::make_shared<const Storage>(file.release(), size));
  }
  // Straight into a buffer of the file's size.
  std::vector<std::uint8_t> bytes(regular ? size : 0);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  // A regular file is read as long as it was when opened; anything else
  // (a pipe, a device) has no size and is read on to its end, within the bound.
  if (regular) return Data(std::move(bytes));
  std::uint8_t more[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(file.get(), more, sizeof more);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    if (static_cast<std::size_t>(got) > maximumBytes - bytes.size()) return std::nullopt;
    bytes.insert(bytes.end(), more, more + got);
  }
  return Data(std::move(bytes));
}

bool Data::write(const URL& url, WritingOptions options) const {
  if (!url.isFileURL()) return false;
  return options == WritingOptions::atomic ? writeAtomically(url.path(), *this)
                                           : writeInPlace(url.path(), *this);
}

}  // namespace platform
