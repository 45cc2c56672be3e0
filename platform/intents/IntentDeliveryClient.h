#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// How handing a message to the host application went.
struct DeliveryOutcome {
  // `failed` and `notListening` mean nothing was done; `unconfirmed`, that the
  // host application took the message but its answer never came.
  enum class Status { delivered, refused, notListening, failed, unconfirmed };
  Status status;
  std::string detail;  // the host application's reason, or what went wrong
  bool operator==(const DeliveryOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DeliveryOutcome& outcome);
// The same words as a string: "delivered", "refused by the host application: ...".
std::string describe(const DeliveryOutcome& outcome);

// The intent system's side of the channel to the running host application.
// Each message is one line on a fresh connection; the host application
// answers that it is ready, the client commits, and the host application
// answers with the result.
struct IntentDeliveryClient {
  // Hands over the type name of an intent that has run.
  static DeliveryOutcome deliverIntent(std::string_view typeName);
  // Asks the host application to open a deep link.
  static DeliveryOutcome openURL(std::string_view url);
};

}  // namespace platform
