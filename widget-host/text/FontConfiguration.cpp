#include "widget-host/text/FontConfiguration.h"

#include "widget-host/text/FontSelection.h"

namespace platform {

// Fontconfig's own configuration is no longer loaded ahead (FcInit): with the
// cached choices nothing needs it, and without them the first sort loads it.
void loadFontConfiguration() noexcept { prepareLikelyFonts(); }

}  // namespace platform
