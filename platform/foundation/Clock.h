#pragma once

#include <atomic>
#include <memory>

#include "platform/foundation/Date.h"

namespace platform {

// Where "the current time" comes from. Everything that reads the current time
// goes through the process clock, so tests can fix it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;

  // The process clock: the system clock unless one was installed.
  static const Clock& current();
  // Installs a clock for the whole process; nullptr restores the system clock.
  static void install(std::shared_ptr<const Clock> clock);
};

class SystemClock final : public Clock {
 public:
  Date now() const override;
};

// Always answers the same moment; `set` moves it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(Date moment) : moment_(moment.timeIntervalSinceReferenceDate()) {}
  Date now() const override;
  void set(Date moment);
  void advance(double seconds);

 private:
  std::atomic<double> moment_;
};

// Installs a fixed clock for the lifetime of the object (tests).
class ScopedFixedClock {
 public:
  explicit ScopedFixedClock(Date moment);
  ~ScopedFixedClock();
  ScopedFixedClock(const ScopedFixedClock&) = delete;
  ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;
  FixedClock& clock() { return *clock_; }

 private:
  std::shared_ptr<FixedClock> clock_;
};

}  // namespace platform
