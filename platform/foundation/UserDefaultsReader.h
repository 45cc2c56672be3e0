#pragma once

#include <cstdint>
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

  // Where the suite's content stands, read on the kept connection without
  // reading any value: it moves with every transaction another connection
  // commits, and with the suite being replaced by another file.
  struct Version {
    std::uint64_t opening;  // which opening of the suite in this process
    std::int64_t dataVersion;
    bool operator==(const Version&) const = default;
  };
  // Nothing when the suite does not exist or cannot be read.
  static std::optional<Version> version(std::string_view suiteName);
};

}  // namespace platform
