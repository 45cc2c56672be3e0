#pragma once

#include "platform/toolkit/Styles.h"

namespace platform {

// The family every text style and system font is drawn in.
inline constexpr const char* kTextFontFamily = "Inter";
// The family the system symbols are drawn from.
inline constexpr const char* kSymbolFontFamily = "Material Icons";

// The point size of a font: its text style's size or its own.
double pointSize(const Font& font);
// The weight a font is drawn at: its own, else its text style's default.
Font::Weight effectiveWeight(const Font& font);

}  // namespace platform
