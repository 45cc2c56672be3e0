#include "extension/MelodriftWidgetBundle.h"
#include "platform/widgets/NSExtensionMain.h"
#include "platform/widgets/WidgetBundleMain.h"

namespace {

// The program's main routine: hands the bundle to the host and serves it.
int melodriftWidgetMain() { return platform::widgetBundleMain<melodrift::MelodriftWidgetBundle>(); }

}  // namespace

int main(int argc, char** argv) {
  return platform::NSExtensionMain(argc, argv, melodriftWidgetMain);
}
