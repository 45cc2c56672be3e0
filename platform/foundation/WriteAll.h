#pragma once

#include <string_view>

namespace platform {

// Writes every byte to `fd`, going on after short writes and interruptions;
// false (with errno set) when a write fails.
bool writeAll(int fd, std::string_view bytes);

}  // namespace platform
