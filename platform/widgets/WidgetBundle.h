#pragma once

#include <concepts>
#include <vector>

#include "platform/intents/IntentRunner.h"
#include "platform/widgets/WidgetBundleMember.h"

namespace platform {

// The widget-bundle role: a value without fields whose body lists the widgets
// and controls it offers, in order, and which declares the intents its
// buttons and controls run.
template <typename Bundle>
concept WidgetBundle = std::default_initializable<Bundle> &&
    requires(const Bundle bundle, IntentRunner& runner) {
  { bundle.body() } -> std::convertible_to<std::vector<WidgetBundleMember>>;
  Bundle::registerIntents(runner);
};

}  // namespace platform
