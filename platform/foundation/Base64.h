#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

namespace platform {

// Standard base64 with padding.
std::string base64Encode(const Data& data);
// Nothing unless the text is canonical padded base64.
std::optional<Data> base64Decode(std::string_view text);

}  // namespace platform
