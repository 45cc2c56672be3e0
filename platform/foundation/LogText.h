#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// How much of another process's text one log line quotes.
inline constexpr std::size_t kMaxQuotedLogBytes = 200;

// Another process's text (a track's title, a player's error) in a log line,
// in double quotes: at most `maxBytes` of it, cut at a character and followed
// by "…" and its whole size; C0 and C1 controls, bidi controls, line
// separators, quotes, backslashes and bytes that are no UTF-8 shown escaped
// ("\x1b", "\u202e", "\xff"), so that it cannot forge lines of its own, steer
// the terminal the log is printed on, or reorder what the line says after it.
std::string quotedForLog(std::string_view text, std::size_t maxBytes = kMaxQuotedLogBytes);

// The same escapes without the quotes or the bound, for a text already cut
// (a timeline entry's, which the extension bounds) shown on a line of its own.
std::string printableInLog(std::string_view text);

}  // namespace platform
