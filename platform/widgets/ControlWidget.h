#pragma once

#include <concepts>

#include "platform/widgets/StaticControlConfiguration.h"

namespace platform {

// The role of a control widget: a value without fields whose `body()` is its
// configuration, built afresh whenever the host needs it.
struct ControlWidget {
  bool operator==(const ControlWidget&) const = default;
};

template <typename Control>
concept ControlWidgetType = std::derived_from<Control, ControlWidget> &&
    std::default_initializable<Control> && requires(const Control control) {
  { control.body() } -> std::same_as<StaticControlConfiguration>;
};

// The configuration of a fresh `Control`, as a bundle offers it to the host.
template <ControlWidgetType Control>
StaticControlConfiguration makeControlWidget() {
  return Control{}.body();
}

}  // namespace platform
