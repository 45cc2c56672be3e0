#pragma once

#include <chrono>
#include <functional>

namespace platform {

// What one decode may spend besides memory: scans of a progressive JPEG, each
// of which makes the decoder pass over the whole image again, and time. A
// decode beyond either gives no image.
struct DecodeBudget {
  using Instant = std::chrono::steady_clock::time_point;

  // Real progressive JPEGs carry about ten scans; a file can repeat one scan
  // thousands of times in a few hundred kilobytes.
  static constexpr int kMaxProgressiveScans = 64;
  // A cover of a few megapixels decodes in tens of milliseconds, the largest
  // image allowed (64 Mpx of PNG) in about half a second.
  static constexpr std::chrono::milliseconds kTime{1000};

  int maxProgressiveScans = kMaxProgressiveScans;
  std::chrono::milliseconds time = kTime;
  // The monotonic clock the time runs on; tests put in one of their own.
  std::function<Instant()> now = [] { return std::chrono::steady_clock::now(); };
};

// One decode's deadline under a budget, set when the decode starts.
class DecodeDeadline {
 public:
  explicit DecodeDeadline(const DecodeBudget& budget)
      : now_(budget.now), until_(now_() + budget.time) {}
  bool passed() const { return now_() >= until_; }

 private:
  std::function<DecodeBudget::Instant()> now_;
  DecodeBudget::Instant until_;
};

}  // namespace platform
