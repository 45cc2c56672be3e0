#pragma once

#include <cstdint>

struct sqlite3;

namespace platform {

// A hash of every key and value of a suite's open database: it changes with
// the suite's content, so a watcher can notice another process's writes
// without knowing the keys. 0 when the suite cannot be read.
std::uint64_t suiteFingerprint(sqlite3* database);

}  // namespace platform
