#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace melodrift {

// The audio file a player process has open, for players whose metadata names
// no file (cmus 2.10 sends no xesam:url): of its open regular files with an
// audio file's extension, the only one, or else the one whose tags carry
// `title`. Nothing when none fits or the process's files cannot be seen
// (another user's process). Looks at no more than a bounded number of files.
std::optional<std::string> audioFileOpenedBy(pid_t processId, const std::string& title);

}  // namespace melodrift
