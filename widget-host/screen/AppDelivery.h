#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/intents/IntentDeliveryClient.h"

namespace platform {

// A message a tap leaves for the app: the host application that plays
// (demo-player, mpris-bridge), not this widget host. Handing it over can take
// seconds (the host application answers once it has acted), so whoever holds
// one sends it where the wait holds nothing else up.
struct AppDelivery {
  std::string subject;  // what the log calls it: "intent SkipNextIntent", "deep link myapp://x"
  std::function<DeliveryOutcome()> send;
};

// What a tap comes to on the widget host's side: a message for the host
// application, or why there is none.
struct TapOutcome {
  enum class Result {
    deliver,       // `delivery` is to be sent
    noButton,      // nothing to do where the tap landed
    stale,         // the widget changed after the picture the tap was made on
    widgetFailed,  // the extension could not run the intent
  };
  Result result;
  std::optional<AppDelivery> delivery;
  std::string words;  // for the others: what happened, in the log's words
};

}  // namespace platform
