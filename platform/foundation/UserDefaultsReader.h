#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/Data.h"

namespace platform {

// Reads a key-value suite for a process that never writes it. Each thread
// opens a suite once, read-only, and keeps it open with its query prepared, so
// a read is one lookup: no schema or journal setting, no checkpoint, no file
// created or changed. A suite that does not exist reads as absent until a
// writer makes it; a suite replaced by another file is opened afresh. Each
// read sees the last value a writer committed, in any process.
class UserDefaultsReader {
 public:
  // The byte string under `key` in the suite; nothing when the suite or the
  // key does not exist, the value is text, or the suite cannot be read.
  static std::optional<Data> dataForKey(std::string_view suiteName, std::string_view key);
};

}  // namespace platform
