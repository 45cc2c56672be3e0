#include "apps/mpris-bridge/CoverWriteBudget.h"

#include <gtest/gtest.h>

namespace melodrift {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Spends whenever the budget allows, over `seconds`, in steps of 10 ms.
std::size_t bytesStoredBy(std::size_t coverBytes, double seconds) {
  CoverWriteBudget budget;
  std::size_t stored = 0;
  for (double at = 0; at <= seconds; at += 0.01) {
    const platform::Date now(1000 + at);
    if (budget.waitUntil(now)) continue;
    budget.spend(coverBytes, now);
    stored += coverBytes;
  }
  return stored;
}

TEST(CoverWriteBudget, BoundsTheCoversStoredByAPlayerThatSwitchesAsFastAsItCan) {
  struct Row {
    const char* name;
    std::size_t coverBytes;
    std::size_t maxStoredIn10Seconds;
    std::size_t minStoredIn10Seconds;
  };
  const std::vector<Row> rows{
      // The largest covers: the first at once, then one each 4 s.
      {"64 MiB covers", 64 * kMiB, 256 * kMiB, 128 * kMiB},
      // Small ones come a few a second.
      {"100 KB covers", 100 * 1000, 41 * 100 * 1000, 30 * 100 * 1000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t stored = bytesStoredBy(row.coverBytes, 10);
    EXPECT_LE(stored, row.maxStoredIn10Seconds);
    EXPECT_GE(stored, row.minStoredIn10Seconds);
  }
}

TEST(CoverWriteBudget, SaysWhenTheNextCoverMayBeStored) {
  CoverWriteBudget budget;
  const platform::Date start(1000);
  EXPECT_EQ(budget.waitUntil(start), std::nullopt);
  budget.spend(1000, start);
  EXPECT_EQ(budget.waitUntil(start), platform::Date(1000.25));
  EXPECT_EQ(budget.waitUntil(platform::Date(1000.25)), std::nullopt);
  budget.spend(2 * static_cast<std::size_t>(CoverWriteBudget::kBurstBytes),
               platform::Date(1000.25));
  // Paid back at 16 MiB a second.
  EXPECT_EQ(budget.waitUntil(platform::Date(1000.5)), platform::Date(1000.25 + 4.0));
}

}  // namespace
}  // namespace melodrift
