#pragma once

#include "platform/foundation/Locale.h"

namespace platform {

// Which way a layout runs: where leading and trailing are.
enum class LayoutDirection { leftToRight, rightToLeft };

// The direction of a locale's layouts: that of its script.
inline LayoutDirection layoutDirectionOf(const Locale& locale) {
  return locale.characterDirection() == Locale::Direction::rightToLeft
             ? LayoutDirection::rightToLeft
             : LayoutDirection::leftToRight;
}

}  // namespace platform
