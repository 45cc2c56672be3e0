#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/toolkit/Styles.h"
#include "platform/widgets/WidgetProtocolMessages.h"

// The one coder of the process protocol's messages (docs/protocol.md), both
// directions, both sides: the extension's server and the host's client.
namespace platform::protocol {

// A message that does not have the form the protocol gives it; says what is wrong.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A request line's object: {"id", "op", its fields...}.
Properties encodeRequest(std::int64_t id, const Request& request);
// The request an object with an "op" asks (its "id" is the caller's to read).
Request decodeRequest(const Properties& request);

Properties encodeAnnouncement(const Announcement& announcement);
Announcement decodeAnnouncement(const Properties& announcement);

// A reply that answers a request of type `R`: {"id", "ok": true, key: result}.
template <typename R>
Properties encodeReply(const Properties& id, const typename R::Result& result);
// The result in a reply to a request of type `R`.
template <typename R>
typename R::Result decodeResult(const Properties& reply);

// A refusal: {"id", "ok": false, "error"}; `id` is null when it could not be read.
Properties encodeError(const Properties& id, const std::string& error);

// The names of the envelope's keys, for the readers of a reply's "id" and "ok".
inline constexpr const char* kIdKey = "id";
inline constexpr const char* kOkKey = "ok";
inline constexpr const char* kErrorKey = "error";

}  // namespace platform::protocol
