#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// How handing a message to the host application went.
struct DeliveryOutcome {
  enum class Status { delivered, refused, notListening, failed };
  Status status;
  std::string detail;  // the host application's reason, or what went wrong
  bool operator==(const DeliveryOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DeliveryOutcome& outcome);

// The intent system's side of the channel to the running host application.
// Each message is one line on a fresh connection, answered with one line.
struct IntentDeliveryClient {
  // Hands over the type name of an intent that has run.
  static DeliveryOutcome deliverIntent(std::string_view typeName);
  // Asks the host application to open a deep link.
  static DeliveryOutcome openURL(std::string_view url);
};

}  // namespace platform
