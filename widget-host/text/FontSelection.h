#pragma once

#include <string_view>

#include <pango/pango.h>

namespace platform {

// Gives the font map of a context exactly the fonts that draw `text` in
// `description` (besides those it was given before), when that map is its
// thread's default one. Pango sorts every installed font again for each new
// description it meets; over these few fonts that sort costs next to nothing.
// The fonts are the ones the whole configuration would draw each character
// with: for each description and language, the first font of its fallback
// chain that has the character, and the first font of the chain. Fontconfig
// ranks each font by its own distance to the pattern, so these keep their
// order among themselves, and Pango picks the same font for every character.
// The chains are sorted once for each family, weight, slant and language,
// whatever the size (but for sizes that meet a fixed-size font's), and what
// they chose is cached on disk for the next process (FontChoices.h), which
// then sorts only the chains and characters it meets first.
// Other font maps keep the whole configuration: the plain path, for checking.
void selectFontsFor(PangoContext* context, const PangoFontDescription* description,
                    std::string_view text);

// Makes ahead the configuration most processes' texts need (Latin in every
// weight and slant, and the symbols), so that their first text finds it ready.
void prepareLikelyFonts() noexcept;

}  // namespace platform
