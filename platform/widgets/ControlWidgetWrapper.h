#pragma once

#include <utility>

#include "platform/widgets/ControlWidget.h"

namespace platform {

// The platform's wrapper that turns a control widget into a widget-bundle member.
template <ControlWidgetType Control>
struct ControlWidgetWrapper {
  explicit ControlWidgetWrapper(Control wrapped = Control{}) : control(std::move(wrapped)) {}
  Control control;
};

}  // namespace platform
