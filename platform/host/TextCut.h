#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/Styles.h"

namespace platform {

class TextMeasurer;

// The part of `text` that `maxLines` lines of `maxWidth` points in `font` can
// ever show (none given: a screen's worth), so that no more than that is
// wrapped and shaped: a 1 MB title costs about what a short one does. The
// part kept is measured to overflow those lines by half again, so a text that
// is cut still ends in "…" exactly as it would uncut. Whole code points.
std::string_view cutBeforeShaping(const TextMeasurer& measurer, std::string_view text,
                                  const Font& font, bool italic, std::optional<double> maxWidth,
                                  std::optional<int> maxLines);

}  // namespace platform
