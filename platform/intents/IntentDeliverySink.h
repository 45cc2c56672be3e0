#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where the intent system hands a finished intent run for the host
// application to act on. Called on the main thread.
class IntentDeliverySink {
 public:
  virtual ~IntentDeliverySink() = default;
  // Hands over the type name of an intent whose `perform` has completed.
  virtual void deliver(std::string_view typeName) = 0;
};

// Keeps every type name it is handed, in order (tests).
class RecordingIntentSink final : public IntentDeliverySink {
 public:
  void deliver(std::string_view typeName) override { delivered_.emplace_back(typeName); }
  const std::vector<std::string>& delivered() const { return delivered_; }

 private:
  std::vector<std::string> delivered_;
};

}  // namespace platform
