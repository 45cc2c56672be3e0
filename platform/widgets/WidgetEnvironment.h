#pragma once

#include "platform/widgets/TimelineProviderContext.h"
#include "platform/widgets/WidgetFamily.h"

namespace platform {

// The rendering environment a view body reads while the host builds it.
struct WidgetEnvironment {
  WidgetFamily widgetFamily = WidgetFamily::systemMedium;
  // The widget's size in points and the host's pixels per point, as the host
  // tells them: a bitmap needs no more pixels than they make. A size of zero
  // is not known; bitmaps then keep the platform's bound.
  TimelineProviderContext::Size displaySize;
  double displayScale = 3;

  // The environment of the build in progress on this thread.
  static const WidgetEnvironment& current();
};

// Sets the environment for the bodies built during its lifetime on this thread.
class ScopedWidgetEnvironment {
 public:
  explicit ScopedWidgetEnvironment(WidgetEnvironment environment);
  ~ScopedWidgetEnvironment();
  ScopedWidgetEnvironment(const ScopedWidgetEnvironment&) = delete;
  ScopedWidgetEnvironment& operator=(const ScopedWidgetEnvironment&) = delete;

 private:
  WidgetEnvironment previous_;
};

}  // namespace platform
