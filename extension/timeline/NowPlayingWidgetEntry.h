#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/imaging/FillDecodeCache.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// One timeline entry: shown from `date` on. The artwork bytes are as read,
// neither decoded nor validated. Copies share the snapshot and the bytes, so
// handing an entry to each view piece copies neither a long queue nor a cover;
// they share the cover's decoding too, so each family and size drawn from one
// entry costs one decode at most.
class NowPlayingWidgetEntry {
 public:
  NowPlayingWidgetEntry(platform::Date date, NowPlayingWidgetSnapshot snapshot,
                        std::optional<platform::Data> artworkData)
      : date_(date),
        snapshot_(std::make_shared<const NowPlayingWidgetSnapshot>(std::move(snapshot))),
        artworkData_(std::move(artworkData)),
        artworkDecoding_(artworkData_ ? std::make_shared<platform::FillDecodeCache>(*artworkData_)
                                      : nullptr) {}

  platform::Date date() const { return date_; }
  const NowPlayingWidgetSnapshot& snapshot() const { return *snapshot_; }
  const std::optional<platform::Data>& artworkData() const { return artworkData_; }
  // The decoding the copies of this entry share; none without artwork bytes.
  platform::FillDecodeCache* artworkDecoding() const { return artworkDecoding_.get(); }

  bool operator==(const NowPlayingWidgetEntry& other) const {
    return date_ == other.date_ && snapshot() == other.snapshot() &&
           artworkData_ == other.artworkData_;
  }

 private:
  platform::Date date_;
  std::shared_ptr<const NowPlayingWidgetSnapshot> snapshot_;
  std::optional<platform::Data> artworkData_;
  std::shared_ptr<platform::FillDecodeCache> artworkDecoding_;
};

std::ostream& operator<<(std::ostream& out, const NowPlayingWidgetEntry& entry);

}  // namespace melodrift
