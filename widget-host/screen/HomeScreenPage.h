#pragma once

#include <string_view>

namespace platform {

// The home screen page and its script, built into the binary so that nothing
// is ever served from a path taken from a request.
std::string_view homeScreenHtml();

}  // namespace platform
