/*
 * Keeps one process-wide clock slot behind a mutex and falls back to the system clock while the
 * slot is empty. The scoped clock fills the slot when made and empties it when destroyed.
 */
#include "platform/foundation/Clock.h"

#include <chrono>
#include <mutex>

namespace platform {
namespace {

// Function-local statics are built on first use, so the clock also works during the static
// initialisation of other source files.
std::mutex& clockMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const Clock>& installedClock() {
  static std::shared_ptr<const Clock> clock;
  return clock;
}

}  // namespace

const Clock& Clock::current() {
  static const SystemClock system;
  std::lock_guard lock(clockMutex());
  const auto& installed = installedClock();
  return installed ? *installed : system;
}

void Clock::install(std::shared_ptr<const Clock> clock) {
  std::lock_guard lock(clockMutex());
  installedClock() = std::move(clock);
}

Date SystemClock::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return Date::fromUnixTime(std::chrono::duration<double>(sinceEpoch).count());
}

Date FixedClock::now() const { return Date(moment_.load()); }

void FixedClock::set(Date moment) { moment_.store(moment.timeIntervalSinceReferenceDate()); }

void FixedClock::advance(double seconds) { set(now().addingTimeInterval(seconds)); }

// Ownership is shared with the process slot, so moving the time through clock() changes what the
// installed clock answers.
ScopedFixedClock::ScopedFixedClock(Date moment) : clock_(std::make_shared<FixedClock>(moment)) {
  Clock::install(clock_);
}

ScopedFixedClock::~ScopedFixedClock() { Clock::install(nullptr); }

}  // namespace platform
