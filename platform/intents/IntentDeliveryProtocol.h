#pragma once

#include <cstddef>

namespace platform {

// The lines spoken on the intent delivery socket. The intent system sends
// "intent <TypeName>" or "open <url>"; the host application answers "ready"
// when it would obey, or "refused <reason>". The intent system then commits
// with "go" while it still waits, and the host application acts and answers
// "ok" or "refused <reason>". Without the commit nothing is done, so a
// sender that gave up never has its message acted on later.
inline constexpr const char* kIntentMessagePrefix = "intent ";
inline constexpr const char* kOpenURLMessagePrefix = "open ";
inline constexpr const char* kDeliveryReady = "ready";
inline constexpr const char* kDeliveryCommit = "go";
inline constexpr const char* kDeliveryAccepted = "ok";
inline constexpr const char* kDeliveryRefusedPrefix = "refused ";
// No legitimate message comes near this; longer ones are refused unread.
inline constexpr std::size_t kMaxDeliveryLineBytes = 512;

}  // namespace platform
