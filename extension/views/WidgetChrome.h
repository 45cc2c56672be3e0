#pragma once

#include <string_view>

#include "platform/toolkit/View.h"

namespace melodrift {

// Opened in the host application by a tap outside every button.
inline constexpr std::string_view kNowPlayingDeepLink = "myapp://now-playing";

// The content with the deep link and, outside it, the black container background.
platform::View widgetChrome(const platform::View& content);

}  // namespace melodrift
