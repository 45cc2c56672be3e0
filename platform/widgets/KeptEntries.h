#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// The entries a widget last handed to the host, each under the id it went
// with: the host asks for a view by id and never sends an entry back, so the
// cover's bytes stay in the extension. A new timeline replaces the timeline's
// entries, a new placeholder or snapshot the one before it. Ids are never
// reused within a process.
template <typename Entry>
class KeptEntries {
 public:
  enum class Source { placeholder, snapshot, timeline };

  // Keeps `entries` from `source` in place of the earlier ones; their ids, in order.
  std::vector<std::int64_t> keep(Source source, std::vector<Entry> entries) {
    auto& kept = kept_[static_cast<std::size_t>(source)];
    kept.clear();
    std::vector<std::int64_t> ids;
    for (Entry& entry : entries) {
      ids.push_back(nextId_);
      kept.emplace_back(nextId_++, std::move(entry));
    }
    return ids;
  }

  // The entry kept under `id`, or nothing.
  const Entry* find(std::int64_t id) const {
    for (const auto& kept : kept_) {
      for (const auto& [keptId, entry] : kept) {
        if (keptId == id) return &entry;
      }
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::int64_t, Entry>> kept_[3];
  std::int64_t nextId_ = 1;
};

}  // namespace platform
