#include "platform/foundation/UserDefaultsReader.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ReverseDNSName.h"
#include "platform/foundation/UserDefaults.h"

namespace platform {
namespace {

// One suite kept open by this thread.
class KeptSuite {
 public:
  static std::unique_ptr<KeptSuite> open(const std::string& path, const struct stat& file) {
    sqlite3* raw = nullptr;
    // One thread uses the connection: SQLite needs no mutex of its own for it.
    const int opened =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    auto suite = std::unique_ptr<KeptSuite>(new KeptSuite(path, file, raw));
    if (opened != SQLITE_OK) return nullptr;
    // A read-only connection cannot checkpoint; say so, so closing never tries.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(raw, UserDefaults::kBusyTimeoutMilliseconds);
    // Fails while a writer has made the file but not yet its table; tried again next read.
    if (sqlite3_prepare_v3(raw, "SELECT value FROM entries WHERE key = ?1", -1,
                           SQLITE_PREPARE_PERSISTENT, &suite->select_, nullptr) != SQLITE_OK) {
      return nullptr;
    }
    return suite;
  }

  ~KeptSuite() {
    // A connection opened before a fork belongs to the parent: the child leaves it alone.
    if (owner_ != ::getpid()) return;
    sqlite3_finalize(dataVersion_);
    sqlite3_finalize(select_);
    sqlite3_close(database_);
  }
  KeptSuite(const KeptSuite&) = delete;
  KeptSuite& operator=(const KeptSuite&) = delete;

  const std::string& path() const { return path_; }
  // Still the file it was opened on, in the process that opened it.
  bool opens(const struct stat& file) const {
    return owner_ == ::getpid() && file.st_dev == device_ && file.st_ino == inode_;
  }

  std::optional<Data> dataForKey(std::string_view key) {
    // A null pointer would bind NULL; an empty key is still a key.
    const char* text = key.data() != nullptr ? key.data() : "";
    std::optional<Data> value;
    if (sqlite3_bind_text64(select_, 1, text, key.size(), SQLITE_STATIC, SQLITE_UTF8) ==
            SQLITE_OK &&
        sqlite3_step(select_) == SQLITE_ROW && sqlite3_column_type(select_, 0) == SQLITE_BLOB) {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(select_, 0));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select_, 0));
      value = bytes == nullptr ? Data() : Data(std::vector<std::uint8_t>(bytes, bytes + size));
    }
    // Resetting ends the read transaction, so the next read sees later writes
    // and no snapshot is held between reads.
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return value;
  }

  std::optional<UserDefaultsReader::Version> version() {
    if (dataVersion_ == nullptr &&
        sqlite3_prepare_v3(database_, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                           &dataVersion_, nullptr) != SQLITE_OK) {
      return std::nullopt;
    }
    std::optional<UserDefaultsReader::Version> version;
    if (sqlite3_step(dataVersion_) == SQLITE_ROW) {
      version = UserDefaultsReader::Version{opening_, sqlite3_column_int64(dataVersion_, 0)};
    }
    sqlite3_reset(dataVersion_);
    return version;
  }

 private:
  KeptSuite(std::string path, const struct stat& file, sqlite3* database)
      : path_(std::move(path)),
        device_(file.st_dev),
        inode_(file.st_ino),
        owner_(::getpid()),
        opening_(++openings_),
        database_(database) {}

  static inline thread_local std::uint64_t openings_ = 0;

  std::string path_;
  dev_t device_;
  ino_t inode_;
  pid_t owner_;
  std::uint64_t opening_;
  sqlite3* database_;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
};

// Per thread: a connection is used by one thread only, so reads take no lock.
std::vector<std::unique_ptr<KeptSuite>>& keptSuites() {
  thread_local std::vector<std::unique_ptr<KeptSuite>> suites;
  return suites;
}

// This thread's connection to the suite, opened or opened afresh as needed;
// nothing when the suite does not exist or cannot be read.
KeptSuite* keptSuite(std::string_view suiteName) {
  // The name becomes a file name: anything that could leave the directory is refused.
  if (!isReverseDNSName(suiteName)) return nullptr;
  const std::string path = UserDefaults::databasePath(suiteName);
  auto& suites = keptSuites();
  auto kept = suites.begin();
  while (kept != suites.end() && (*kept)->path() != path) ++kept;

  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
    if (kept != suites.end()) suites.erase(kept);
    return nullptr;
  }
  if (kept != suites.end() && !(*kept)->opens(file)) {
    suites.erase(kept);
    kept = suites.end();
  }
  if (kept == suites.end()) {
    auto opened = KeptSuite::open(path, file);
    if (!opened) return nullptr;
    suites.push_back(std::move(opened));
    kept = suites.end() - 1;
  }
  return kept->get();
}

}  // namespace

std::optional<Data> UserDefaultsReader::dataForKey(std::string_view suiteName,
                                                   std::string_view key) {
  KeptSuite* suite = keptSuite(suiteName);
  if (suite == nullptr) return std::nullopt;
  return suite->dataForKey(key);
}

std::optional<UserDefaultsReader::Version> UserDefaultsReader::version(std::string_view suiteName) {
  KeptSuite* suite = keptSuite(suiteName);
  return suite != nullptr ? suite->version() : std::nullopt;
}

}  // namespace platform
