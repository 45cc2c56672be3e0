#pragma once

#include <functional>

namespace platform {

// The extension's process entry: calls the program's main routine once and
// returns its result as the process's exit status.
int NSExtensionMain(int argc, char** argv, const std::function<int()>& mainRoutine);

}  // namespace platform
