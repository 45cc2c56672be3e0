/*
 * Meters cover writes with a byte balance that refills over time, together with a minimum gap
 * between two writes.
 */
#include "apps/mpris-bridge/CoverWriteBudget.h"

#include <algorithm>

namespace melodrift {

double CoverWriteBudget::balanceAt(platform::Date now) const {
  if (!lastSpent_) return balance_;
  const double elapsed = std::max(0.0, now.timeIntervalSince(*lastSpent_));
  return std::min(kBurstBytes, balance_ + elapsed * kBytesPerSecond);
}

std::optional<platform::Date> CoverWriteBudget::waitUntil(platform::Date now) const {
  if (!lastSpent_) return std::nullopt;
  const double balance = balanceAt(now);
  double waitSeconds = std::max(0.0, kMinimumIntervalSeconds - now.timeIntervalSince(*lastSpent_));
  // A balance of -8 MiB at 16 MiB a second asks for 0.5 s; just after a write that outlasts the
  // 0.25 s gap, and the longer wait counts.
  if (balance < 0) waitSeconds = std::max(waitSeconds, -balance / kBytesPerSecond);
  if (waitSeconds <= 0) return std::nullopt;
  return platform::Date(now.timeIntervalSinceReferenceDate() + waitSeconds);
}

void CoverWriteBudget::spend(std::size_t bytes, platform::Date now) {
  balance_ = balanceAt(now) - static_cast<double>(bytes);
  lastSpent_ = now;
}

}  // namespace melodrift
