#include "platform/host/SharedSuiteWatcher.h"

#include <sqlite3.h>
#include <sys/inotify.h>

#include <filesystem>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/ReverseDNSName.h"
#include "platform/foundation/UserDefaults.h"

namespace platform {

// One suite kept open read-only for its data version, which moves with every
// transaction another connection commits. A read-only connection never
// writes, checkpoints or syncs.
class SuiteVersion {
 public:
  static std::unique_ptr<SuiteVersion> open(const std::string& path) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(raw);
      return nullptr;
    }
    auto suite = std::unique_ptr<SuiteVersion>(new SuiteVersion(raw));
    // A writer's recovery of the suite is waited out, briefly: the next event looks again.
    sqlite3_busy_timeout(raw, 500);
    if (sqlite3_prepare_v2(raw, "PRAGMA data_version", -1, &suite->statement_, nullptr) != SQLITE_OK) {
      return nullptr;
    }
    suite->last_ = suite->read();
    return suite;
  }
  ~SuiteVersion() {
    sqlite3_finalize(statement_);
    sqlite3_close(database_);
  }
  SuiteVersion(const SuiteVersion&) = delete;
  SuiteVersion& operator=(const SuiteVersion&) = delete;

  // True when another connection committed since the last look.
  bool moved() {
    const auto now = read();
    const bool different = now != last_;
    last_ = now;
    return different;
  }

 private:
  explicit SuiteVersion(sqlite3* database) : database_(database) {}
  std::optional<sqlite3_int64> read() {
    std::optional<sqlite3_int64> version;
    if (sqlite3_step(statement_) == SQLITE_ROW) version = sqlite3_column_int64(statement_, 0);
    // Resetting ends the read transaction: no snapshot is held between looks.
    sqlite3_reset(statement_);
    return version;
  }

  sqlite3* database_;
  sqlite3_stmt* statement_ = nullptr;
  std::optional<sqlite3_int64> last_;
};

namespace {

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO;
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
// The kernel may report a write to the log before the commit is visible in
// the suite's index: a few more looks, 20 ms apart, catch the commit.
constexpr int kRechecks = 5;
constexpr std::chrono::milliseconds kRecheckInterval{20};

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The suite a file of Preferences/ belongs to: "<suite>.sqlite" and its "-wal".
std::optional<std::string> suiteOf(const std::string& name) {
  for (const std::string_view suffix : {std::string_view(".sqlite"), std::string_view(".sqlite-wal")}) {
    if (endsWith(name, suffix)) {
      std::string suite = name.substr(0, name.size() - suffix.size());
      if (isReverseDNSName(suite)) return suite;
    }
  }
  return std::nullopt;
}

}  // namespace

SharedSuiteWatcher::SharedSuiteWatcher()
    : preferences_(DeviceRoot::path() + "/Preferences"), appGroups_(DeviceRoot::path() + "/AppGroups") {
  // The root is watched for its folders to appear; making it is what any tool of the device does.
  DeviceRoot::ensureExists();
  watchFolders();
  for (const auto& name : UserDefaults::suiteNames()) {
    if (auto version = SuiteVersion::open(preferences_ + "/" + name + ".sqlite")) versions_[name] = std::move(version);
  }
}

SharedSuiteWatcher::~SharedSuiteWatcher() = default;

void SharedSuiteWatcher::watchFolders() {
  watch_.add(DeviceRoot::path(), kFolderEvents);
  if (!watch_.watches(preferences_)) watch_.add(preferences_, kFileEvents);
  if (!watch_.watches(appGroups_) && watch_.add(appGroups_, kFolderEvents)) {
    std::error_code error;
    for (const auto& group : std::filesystem::directory_iterator(appGroups_, error)) {
      watch_.add(group.path().string(), kFileEvents);
    }
  }
}

bool SharedSuiteWatcher::suiteCommitted(const std::string& suite) {
  auto& version = versions_[suite];
  if (!version) {
    // A suite seen for the first time: its first commit is a change.
    version = SuiteVersion::open(preferences_ + "/" + suite + ".sqlite");
    return version != nullptr;
  }
  return version->moved();
}

bool SharedSuiteWatcher::changed() {
  bool different = false;
  std::map<std::string, bool> touched;  // suite → its database file itself came or went
  for (const DirectoryWatch::Event& event : watch_.take()) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      different = true;
    } else if (event.directory == DeviceRoot::path() || event.directory == appGroups_) {
      // A folder appeared: watch it, and whatever it holds already is new.
      watchFolders();
      if (event.directory == appGroups_) watch_.add(appGroups_ + "/" + event.name, kFileEvents);
      different = true;
    } else if (event.directory == preferences_) {
      if (const auto suite = suiteOf(event.name)) {
        const bool replaced = endsWith(event.name, ".sqlite") &&
                              (event.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) != 0;
        touched[*suite] = touched[*suite] || replaced;
      }
    } else if (event.name.empty() || event.name.front() != '.') {
      // A container's file (not a writer's hidden temporary) was replaced or removed.
      different = different || (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) != 0;
    }
  }
  for (const auto& [suite, looks] : pending_) touched.emplace(suite, false);
  for (const auto& [suite, replaced] : touched) {
    if (replaced) versions_.erase(suite);
    if (replaced || suiteCommitted(suite)) {
      different = true;
      pending_.erase(suite);
    } else if (const auto waiting = pending_.find(suite); waiting == pending_.end()) {
      pending_[suite] = kRechecks;
    } else if (--waiting->second == 0) {
      pending_.erase(waiting);
    }
  }
  return different;
}

std::optional<std::chrono::milliseconds> SharedSuiteWatcher::recheckAfter() const {
  if (pending_.empty()) return std::nullopt;
  return kRecheckInterval;
}

}  // namespace platform
