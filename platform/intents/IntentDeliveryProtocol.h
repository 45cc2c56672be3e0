#pragma once

#include <cstddef>

namespace platform {

// The lines spoken on the intent delivery socket: the intent system sends
// "intent <TypeName>" or "open <url>"; the host application answers "ok" or
// "refused <reason>".
inline constexpr const char* kIntentMessagePrefix = "intent ";
inline constexpr const char* kOpenURLMessagePrefix = "open ";
inline constexpr const char* kDeliveryAccepted = "ok";
inline constexpr const char* kDeliveryRefusedPrefix = "refused ";
// No legitimate message comes near this; longer ones are refused unread.
inline constexpr std::size_t kMaxDeliveryLineBytes = 512;

}  // namespace platform
