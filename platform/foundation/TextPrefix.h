#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest prefix of at most `bytes` bytes that ends between code points.
std::string_view codePointPrefix(std::string_view text, std::size_t bytes);

// `text` up to `bytes` bytes, then "…" when it was longer.
std::string cutWithEllipsis(std::string_view text, std::size_t bytes);

}  // namespace platform
