#pragma once

#include <string>
#include <string_view>

namespace platform {

// Explicit embeddings, overrides and isolates open at once that bidi is given
// at the most: below its own depth (125 levels, each opening adds one or
// two), past which the system's bidi library reads memory it never wrote.
inline constexpr int kMaxBidiNesting = 60;

// Whether a text holds an explicit embedding, override or isolate, or an end of one.
bool holdsBidiControls(std::string_view text);

// The text without the embeddings, overrides and isolates that open past
// kMaxBidiNesting, and without the ends that close them: bidi would ignore
// them all the same. Any other text comes back as it is.
std::string withinBidiNesting(std::string_view text);

}  // namespace platform
