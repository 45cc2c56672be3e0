#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to the file at `path` whole or not at all (a temporary file
// beside it, renamed over it), created with mode 0666 less the umask like any
// tool's output; "-" writes them to `standardOutput`. Nothing on success, else
// "cannot write PATH: reason".
std::optional<std::string> writeOutputFile(const std::string& path, std::string_view bytes,
                                           std::ostream& standardOutput);

// Why a file cannot be created at `path`, checked before long work: its folder
// is missing, not a folder, or not writable. Nothing when it can.
std::optional<std::string> outputFolderProblem(const std::string& path);

}  // namespace platform
