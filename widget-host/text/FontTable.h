#pragma once

#include "platform/toolkit/Styles.h"

namespace platform {

// The family every text style and system font is drawn in.
inline constexpr const char* kTextFontFamily = "Inter";
// The fallback chain after it, for the scripts Inter lacks (Debian's
// fonts-noto-core and fonts-noto-cjk). Emoji come last, from fontconfig's
// colour font, Noto Color Emoji (fonts-noto-color-emoji). NOTE: naming that
// font here would make Pango take digits and spaces from it too.
inline constexpr const char* kTextFontFamilies =
    "Inter,Noto Sans,Noto Sans Arabic,Noto Sans Hebrew,Noto Sans CJK JP";
// The family the system symbols are drawn from.
inline constexpr const char* kSymbolFontFamily = "Material Icons";

// The point size of a font: its text style's size or its own.
double pointSize(const Font& font);
// The weight a font is drawn at: its own, else its text style's default.
Font::Weight effectiveWeight(const Font& font);

}  // namespace platform
