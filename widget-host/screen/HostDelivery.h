#pragma once

#include <functional>
#include <string>

#include "platform/intents/IntentDeliveryClient.h"

namespace platform {

// A message a tap leaves for the host application. Handing it over can take
// seconds (the host application answers once it has acted), so whoever holds
// one sends it where the wait holds nothing else up.
struct HostDelivery {
  std::string subject;  // what the log calls it: "intent SkipNextIntent", "deep link myapp://x"
  std::function<DeliveryOutcome()> send;
};

}  // namespace platform
