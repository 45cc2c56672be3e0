#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/foundation/TextPrefix.h"

namespace platform {

// No line of a widget shows anywhere near 4 KiB of text: longer text is cut
// before it is shaped or kept, to 4 KiB a line of the line limit (when it has
// one) and 16 KiB in all, between code points.
std::string_view boundedText(std::string_view text, std::optional<int> maxLines);

}  // namespace platform
