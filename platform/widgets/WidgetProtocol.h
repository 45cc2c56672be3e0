#pragma once

#include <cstddef>

namespace platform {

// The extension process protocol (docs/protocol.md): one JSON object per line
// on the extension's stdin (requests) and stdout (announcement, replies).
inline constexpr int kWidgetProtocolVersion = 1;

// No line in either direction may be longer, newline excluded.
inline constexpr std::size_t kMaximumWidgetMessageBytes = 16 * 1024 * 1024;

// The most of an entry's text the host shows (more than anyone reads in a log or
// hears from a screen reader): the extension cuts longer ones to it, then "…",
// so a title of a megabyte costs a timeline what a short one does.
inline constexpr std::size_t kShownEntryTextBytes = 1024;

}  // namespace platform
