#pragma once

#include <concepts>
#include <string_view>
#include <utility>

#include "platform/foundation/LocalizedStringResource.h"
#include "platform/intents/IntentDescription.h"
#include "platform/intents/IntentResult.h"

namespace platform {

// The roles an intent type declares by deriving from them. They carry no data;
// every property they do not name keeps the intent system's default.
struct PersistentlyIdentifiable {
  bool operator==(const PersistentlyIdentifiable&) const = default;
};
struct AppIntent : PersistentlyIdentifiable {
  bool operator==(const AppIntent&) const = default;
};
struct SystemIntent : AppIntent {
  bool operator==(const SystemIntent&) const = default;
};
// Accepted as the action of a widget button or a control.
struct AudioPlaybackIntent : SystemIntent {
  bool operator==(const AudioPlaybackIntent&) const = default;
};

// What the intent system needs of an intent type: made without arguments,
// known by `typeName`, with type-level `title()` and `description()`, and a
// `perform` that calls its completion once on the main thread.
template <typename Intent>
concept AppIntentType = std::derived_from<Intent, AppIntent> &&
    std::default_initializable<Intent> &&
    requires(const Intent intent, IntentCompletion completion) {
  { Intent::typeName } -> std::convertible_to<std::string_view>;
  { Intent::title() } -> std::same_as<const LocalizedStringResource&>;
  { Intent::description() } -> std::same_as<const IntentDescription&>;
  intent.perform(std::move(completion));
};

}  // namespace platform
