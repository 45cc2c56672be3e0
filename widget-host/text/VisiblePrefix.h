#pragma once

#include <cstddef>
#include <string_view>

#include <pango/pango.h>

namespace platform {

// Sets the text of a layout that wraps and ends its last line with "…" (its
// font, width, line limit and ellipsizing already set). A long text shows
// only its start, so prefixes of it are tried first, from about
// `firstGuessBytes` up, each twice the last: the first that the layout cuts
// where it would cut the whole text is kept, else the whole text is set.
// Lines, cut, ellipsis and glyph positions are those of the whole text.
void setVisiblePrefix(PangoLayout* layout, std::string_view text, std::size_t firstGuessBytes);

}  // namespace platform
