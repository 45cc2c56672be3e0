#pragma once

#include <string_view>

namespace platform {

// True for a name that is safe as one path component of a suite or group:
// letters, digits, '-', '.' and '_', not starting with '.', at most 200 bytes.
bool isReverseDNSName(std::string_view name);

}  // namespace platform
