#include "widget-host/text/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include "widget-host/text/FontSelection.h"

namespace platform {

void loadFontConfiguration() noexcept {
  // The text engine's font map asks fontconfig for its current configuration,
  // which this makes and keeps; a failure here is met there again and handled.
  FcInit();
  prepareLikelyFonts();
}

}  // namespace platform
