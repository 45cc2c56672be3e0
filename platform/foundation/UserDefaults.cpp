#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/ReverseDNSName.h"

namespace platform {
namespace {

// The folder of the device root that holds the suites.
constexpr const char* kStorageFolder = "Preferences";

struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

Statement prepare(sqlite3* database, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

bool bindKey(sqlite3_stmt* statement, std::string_view key) {
  // A null pointer would bind NULL; an empty key is still a key.
  const char* text = key.data() != nullptr ? key.data() : "";
  return sqlite3_bind_text64(statement, 1, text, key.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
         SQLITE_OK;
}

// SQLite's busy handler does not cover every wait (a WAL reader that must
// upgrade, a recovery in another process): a write that still finds the suite
// busy is tried again until the busy timeout has passed.
int retryWhileBusy(const std::function<int()>& attempt) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(UserDefaults::kBusyTimeoutMilliseconds);
  for (;;) {
    const int result = attempt();
    const int primary = result & 0xff;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= deadline) {
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool execute(sqlite3* database, const char* sql) {
  return retryWhileBusy([&] { return sqlite3_exec(database, sql, nullptr, nullptr, nullptr); }) ==
         SQLITE_OK;
}

// Reading the schema for a write can find the suite busy as well.
Statement prepareWrite(sqlite3* database, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  const int result = retryWhileBusy([&] {
    sqlite3_finalize(statement);
    statement = nullptr;
    return sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
  });
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

// Runs a prepared write to its end.
bool stepWrite(sqlite3_stmt* statement) {
  return retryWhileBusy([statement] {
           sqlite3_reset(statement);
           return sqlite3_step(statement);
         }) == SQLITE_DONE;
}

// SQLite creates the database with its own default mode; creating the file
// first gives it 0600, and SQLite gives the -wal and -shm files the same.
bool createPrivateFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  return ::close(descriptor) == 0;
}

}  // namespace

std::string UserDefaults::databasePath(std::string_view suiteName) {
  std::string root = DeviceRoot::path();
  if (!root.empty() && root.back() != '/') root += '/';
  return root + kStorageFolder + "/" + std::string(suiteName) + ".sqlite";
}

void UserDefaults::Close::operator()(sqlite3* database) const { sqlite3_close(database); }

std::optional<UserDefaults> UserDefaults::initWithSuiteName(std::string_view suiteName) {
  // The name becomes a file name: anything that could leave the directory is refused.
  if (!isReverseDNSName(suiteName)) return std::nullopt;
  if (!DeviceRoot::ensureDirectory(kStorageFolder)) return std::nullopt;
  const std::string path = databasePath(suiteName);
  // A suite this process may only read (a read-only device root) is still
  // read; its writes then fail and say so.
  const bool writable = createPrivateFile(path);

  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(
      path.c_str(), &raw,
      (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOFOLLOW, nullptr);
  std::unique_ptr<sqlite3, Close> database(raw);
  if (opened != SQLITE_OK) return std::nullopt;
  sqlite3_busy_timeout(database.get(), kBusyTimeoutMilliseconds);
  if (!writable) return UserDefaults(std::move(database));
  // The -wal and -shm files stay after the last writer closes: without them a
  // reader that may not create files could not read the suite at all.
  int persistWAL = 1;
  sqlite3_file_control(database.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistWAL);
  // WAL: readers in one process never block the writer in the other.
  // The value column has no declared type, so SQLite keeps BLOB and TEXT apart.
  if (!execute(database.get(), "PRAGMA journal_mode=WAL") ||
      !execute(
          database.get(),
          "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)")) {
    return std::nullopt;
  }
  return UserDefaults(std::move(database));
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
  const auto statement = prepare(database_.get(), "SELECT value FROM entries WHERE key = ?1");
  if (!statement || !bindKey(statement.get(), key)) return std::nullopt;
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  if (sqlite3_column_type(statement.get(), 0) != SQLITE_BLOB) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement.get(), 0));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0));
  if (bytes == nullptr) return Data();
  return Data(std::vector<std::uint8_t>(bytes, bytes + size));
}

bool UserDefaults::setObject(const Data& value, std::string_view key) {
  const auto statement =
      prepareWrite(database_.get(), "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)");
  if (!statement || !bindKey(statement.get(), key)) return false;
  // A null pointer would bind NULL, so an empty buffer binds an empty BLOB explicitly.
  const int bound = value.empty() ? sqlite3_bind_zeroblob(statement.get(), 2, 0)
                                  : sqlite3_bind_blob64(statement.get(), 2, value.data(),
                                                        value.size(), SQLITE_TRANSIENT);
  return bound == SQLITE_OK && stepWrite(statement.get());
}

bool UserDefaults::setObject(const std::string& text, std::string_view key) {
  const auto statement =
      prepareWrite(database_.get(), "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)");
  if (!statement || !bindKey(statement.get(), key)) return false;
  return sqlite3_bind_text64(statement.get(), 2, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK &&
         stepWrite(statement.get());
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
  const auto statement = prepareWrite(database_.get(), "DELETE FROM entries WHERE key = ?1");
  if (!statement || !bindKey(statement.get(), key)) return false;
  return stepWrite(statement.get());
}

std::vector<std::string> UserDefaults::suiteNames() {
  std::vector<std::string> names;
  std::error_code error;
  const std::string suffix = ".sqlite";
  for (const auto& item :
       std::filesystem::directory_iterator(DeviceRoot::path() + "/" + kStorageFolder, error)) {
    const std::string name = item.path().filename().string();
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(name.substr(0, name.size() - suffix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
