#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// Containers nested deeper than this are refused, so hostile input cannot
// exhaust memory or the stack of whoever walks the result.
inline constexpr std::size_t kMaximumJSONDepth = 512;

// Parses one whole JSON text with the platform reader's strictness (invalid
// UTF-8, a raw NUL byte, a number beyond a double or too deep nesting fail; of
// duplicate keys the first wins); throws DecodingError.
nlohmann::json parseJSONText(std::string_view text);

}  // namespace platform
