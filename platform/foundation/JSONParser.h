#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// Containers nested deeper than this are refused, so hostile input cannot
// exhaust memory or the stack of whoever walks the result.
inline constexpr std::size_t kMaximumJSONDepth = 512;

// Parses one whole JSON text with the platform reader's strictness (invalid
// UTF-8, a number beyond a double or too deep nesting fail; of duplicate keys
// the first wins), accepting and refusing exactly what nlohmann 3.11 does (a
// leading byte order mark is passed over, a NUL byte ends the text); throws
// DecodingError.
nlohmann::json parseJSONText(std::string_view text);

// The same reader keeping each object's keys in the order of the text, as view
// archives and protocol messages need; these never hold a raw NUL byte,
// which it refuses. Linear in the text however many keys an
// object holds. With a deadline it stops once the deadline passes and throws
// DecodingTimedOut.
nlohmann::ordered_json parseOrderedJSONText(
    std::string_view text, std::optional<std::chrono::steady_clock::time_point> deadline = {});

// Frees a document these parsers made without allocating. nlohmann's own
// destructor first allocates a work list, which throws inside a destructor, and
// so ends the process, when memory has run out.
void releaseJSON(nlohmann::json& document) noexcept;
void releaseJSON(nlohmann::ordered_json& document) noexcept;

}  // namespace platform
