#include "platform/widgets/NSExtensionMain.h"

namespace platform {

int NSExtensionMain(int /*argc*/, char** /*argv*/, const std::function<int()>& mainRoutine) {
  return mainRoutine();
}

}  // namespace platform
