/*
 * Keeps one environment per thread and swaps it for a scope's lifetime; nested scopes must end in
 * reverse order to restore the outer value.
 */
#include "platform/widgets/WidgetEnvironment.h"

namespace platform {
namespace {

thread_local WidgetEnvironment currentEnvironment;

}  // namespace

const WidgetEnvironment& WidgetEnvironment::current() { return currentEnvironment; }

ScopedWidgetEnvironment::ScopedWidgetEnvironment(WidgetEnvironment environment)
    : previous_(currentEnvironment) {
  currentEnvironment = environment;
}

ScopedWidgetEnvironment::~ScopedWidgetEnvironment() { currentEnvironment = previous_; }

}  // namespace platform
