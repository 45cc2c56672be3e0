#pragma once

#include <cstddef>
#include <optional>

#include "platform/foundation/Date.h"
#include "shared/NowPlayingWidgetStore.h"

namespace melodrift {

// How much cover the bridge may read and store, so that a player that
// switches covers as fast as it can costs a bounded share of the disk and
// the processor: a few covers a second, and on average no more bytes a
// second than kBytesPerSecond, after a first cover of the widget's largest
// size at once. A cover that must wait is stored when its turn comes.
class CoverWriteBudget {
 public:
  static constexpr double kMinimumIntervalSeconds = 0.25;
  static constexpr double kBytesPerSecond = 16.0 * 1024 * 1024;
  static constexpr double kBurstBytes = NowPlayingWidgetStore::kMaximumArtworkBytes;

  // Nothing when a cover may be stored at `now`; otherwise the moment it may.
  std::optional<platform::Date> waitUntil(platform::Date now) const;
  // Counts a cover of `bytes` read and stored at `now`; the balance may go
  // below zero, and then the next cover waits until it is paid back.
  void spend(std::size_t bytes, platform::Date now);

 private:
  double balanceAt(platform::Date now) const;

  double balance_ = kBurstBytes;
  std::optional<platform::Date> lastSpent_;
};

}  // namespace melodrift
