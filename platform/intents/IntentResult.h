#pragma once

#include <functional>
#include <ostream>

namespace platform {

// What an intent's `perform` completes with. Only the empty result exists:
// no value, no dialog, no view.
struct IntentResult {
  // The empty result.
  static constexpr IntentResult result() { return IntentResult{}; }

  bool operator==(const IntentResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const IntentResult& result);

// Called once when an intent's `perform` is done, on the main thread.
using IntentCompletion = std::function<void(IntentResult)>;

}  // namespace platform
