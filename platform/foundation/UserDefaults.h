#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"

struct sqlite3;

namespace platform {

// A key-value suite shared by every process that opens it by the same name:
// one SQLite database per suite under the device root. Each write is one
// transaction, visible to other processes at once, without a flush.
class UserDefaults {
 public:
  // The suite named `suiteName` (a reverse-DNS-like name), or nothing when it
  // cannot be opened.
  static std::optional<UserDefaults> initWithSuiteName(std::string_view suiteName);
  // The names of the suites that exist under the device root.
  static std::vector<std::string> suiteNames();
  // Where the suite's database is or would be; the name must be vetted first.
  static std::string databasePath(std::string_view suiteName);

  // How long a connection waits for another process's transaction before giving up.
  static constexpr int kBusyTimeoutMilliseconds = 5000;

  // The byte string under `key`; nothing when there is none or the value is text.
  std::optional<Data> dataForKey(std::string_view key) const;
  // Stores a byte string under `key`, replacing any earlier value; false on failure.
  bool setObject(const Data& value, std::string_view key);
  // Stores a text value under `key`, replacing any earlier value; false on failure.
  bool setObject(const std::string& text, std::string_view key);
  // Removes the value under `key`; false on failure (a missing key is no failure).
  bool removeObjectForKey(std::string_view key);

 private:
  struct Close {
    void operator()(sqlite3* database) const;
  };
  explicit UserDefaults(std::unique_ptr<sqlite3, Close> database)
      : database_(std::move(database)) {}

  std::unique_ptr<sqlite3, Close> database_;
};

}  // namespace platform
