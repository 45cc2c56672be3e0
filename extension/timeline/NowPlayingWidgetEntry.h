#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// One timeline entry: shown from `date` on. The artwork bytes are as read,
// neither decoded nor validated. Copies share the snapshot and the bytes, so
// handing an entry to each view piece copies neither a long queue nor a cover.
class NowPlayingWidgetEntry {
 public:
  NowPlayingWidgetEntry(platform::Date date, NowPlayingWidgetSnapshot snapshot,
                        std::optional<platform::Data> artworkData)
      : date_(date),
        snapshot_(std::make_shared<const NowPlayingWidgetSnapshot>(std::move(snapshot))),
        artworkData_(std::move(artworkData)) {}

  platform::Date date() const { return date_; }
  const NowPlayingWidgetSnapshot& snapshot() const { return *snapshot_; }
  const std::optional<platform::Data>& artworkData() const { return artworkData_; }

  bool operator==(const NowPlayingWidgetEntry& other) const {
    return date_ == other.date_ && snapshot() == other.snapshot() &&
           artworkData_ == other.artworkData_;
  }

 private:
  platform::Date date_;
  std::shared_ptr<const NowPlayingWidgetSnapshot> snapshot_;
  std::optional<platform::Data> artworkData_;
};

std::ostream& operator<<(std::ostream& out, const NowPlayingWidgetEntry& entry);

}  // namespace melodrift
