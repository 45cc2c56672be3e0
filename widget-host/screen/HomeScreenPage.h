#pragma once

#include <string>

namespace platform {

// The home screen page and its script, built into the binary so that nothing
// is ever served from a path taken from a request. `nonce` (new for each
// answer) marks its style and script as the only ones the policy lets run.
std::string homeScreenHtml(const std::string& nonce);
// The Content-Security-Policy the page is served with.
std::string homeScreenContentSecurityPolicy(const std::string& nonce);

}  // namespace platform
