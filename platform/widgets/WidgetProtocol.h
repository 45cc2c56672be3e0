#pragma once

#include <cstddef>

namespace platform {

// The extension process protocol (docs/protocol.md): one JSON object per line
// on the extension's stdin (requests) and stdout (announcement, replies).
inline constexpr int kWidgetProtocolVersion = 1;

// No line in either direction may be longer, newline excluded.
inline constexpr std::size_t kMaximumWidgetMessageBytes = 16 * 1024 * 1024;

}  // namespace platform
