#pragma once

#include <string>
#include <string_view>

namespace platform {

// Another process's text (a track's title) in a log line: its control characters
// are shown as '?', so that it cannot forge lines of its own nor steer the
// terminal the log is printed on.
std::string printableInLog(std::string_view text);

}  // namespace platform
