// mpris-bridge: puts any MPRIS player in the widget and drives it from the widget's buttons.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "apps/mpris-bridge/MprisBridge.h"
#include "platform/foundation/DeviceRoot.h"

namespace {

constexpr const char* kUsage =
    "usage: mpris-bridge [--player NAME] [--root DIR]\n"
    "       mpris-bridge --help | --version\n"
    "\n"
    "Follows an MPRIS player on the session bus, publishes what it plays for the\n"
    "widget and carries out the widget's buttons on it, until Ctrl-C (SIGINT) or\n"
    "SIGTERM; then it clears what it published.\n"
    "\n"
    "  --player NAME   follow this player only: its bus name, or the part after\n"
    "                  org.mpris.MediaPlayer2. (e.g. mpv, vlc, spotify); without it,\n"
    "                  the player that plays, else the last one active\n"
    "  --root DIR      the simulated device's directory (default $MELODRIFT_DEVICE_ROOT,\n"
    "                  else ${XDG_DATA_HOME:-~/.local/share}/melodrift-device)\n"
    "  --help          this text\n";

// "--name value" or "--name=value"; nothing (with a message) when the value is missing.
std::optional<std::string> flagValue(int argc, char** argv, int& index, const std::string& flag) {
  const std::string argument = argv[index];
  if (argument.size() > flag.size() && argument[flag.size()] == '=')
    return argument.substr(flag.size() + 1);
  if (index + 1 >= argc || std::string(argv[index + 1]).empty()) {
    std::cerr << "mpris-bridge: " << flag << " needs a value\nTry 'mpris-bridge --help'.\n";
    return std::nullopt;
  }
  return std::string(argv[++index]);
}

bool isFlag(const std::string& argument, const std::string& flag) {
  return argument == flag || argument.rfind(flag + "=", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  melodrift::MprisBridge::Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--help" || argument == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (argument == "--version") {
      std::cout << "mpris-bridge " << MELODRIFT_VERSION << "\n";
      return 0;
    }
    if (isFlag(argument, "--player")) {
      options.player = flagValue(argc, argv, index, "--player");
      if (!options.player) return 2;
    } else if (isFlag(argument, "--root")) {
      const auto root = flagValue(argc, argv, index, "--root");
      if (!root) return 2;
      platform::DeviceRoot::override(std::filesystem::absolute(*root).lexically_normal().string());
    } else {
      std::cerr << "mpris-bridge: unknown argument " << argument
                << "\nTry 'mpris-bridge --help'.\n";
      return 2;
    }
  }
  auto bridge = melodrift::MprisBridge::start(std::move(options), std::cerr);
  if (!bridge) return 1;
  return bridge->run();
}
