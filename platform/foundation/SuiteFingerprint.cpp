/*
 * Folds a suite's rows into one 64-bit number, sorted by key so that the same content gives the
 * same result whatever order the rows were written in.
 */
#include "platform/foundation/SuiteFingerprint.h"

#include <sqlite3.h>

#include <cstddef>

namespace platform {

std::uint64_t suiteFingerprint(sqlite3* database) {
  // FNV-1a over key, type and value of every row, in key order.
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](const void* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      hash = (hash ^ static_cast<const std::uint8_t*>(bytes)[i]) * 1099511628211ull;
    }
  };
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, "SELECT key, typeof(value), value FROM entries ORDER BY key", -1,
                         &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return 0;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int column = 0; column < 3; ++column) {
      const void* bytes = sqlite3_column_blob(statement, column);
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      // The length goes in first to mark where a column ends: without it, value "a" before key
      // "bc" would feed the same bytes as value "ab" before key "c".
      mix(&size, sizeof size);
      if (bytes != nullptr) mix(bytes, size);
    }
  }
  sqlite3_finalize(statement);
  return hash;
}

}  // namespace platform
