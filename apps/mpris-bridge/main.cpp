// mpris-bridge: puts any MPRIS player in the widget and drives it from the widget's buttons.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "apps/mpris-bridge/MprisBridge.h"
#include "platform/commandline/CommandLineFlags.h"
#include "platform/foundation/DeviceRoot.h"

namespace {

constexpr const char* kUsage =
    "usage: mpris-bridge [--player NAME] [--ignore-player NAME]... [--root DIR]\n"
    "       mpris-bridge --help | --version\n"
    "\n"
    "Follows an MPRIS player on the session bus, publishes what it plays for the\n"
    "widget and carries out the widget's buttons on it, until Ctrl-C (SIGINT) or\n"
    "SIGTERM; then it clears what it published.\n"
    "\n"
    "  --player NAME   follow this player only: its bus name, or the part after\n"
    "                  org.mpris.MediaPlayer2. (e.g. mpv, vlc, spotify); without it,\n"
    "                  the player that last began to play, else the last one active\n"
    "  --ignore-player NAME\n"
    "                  never follow this player (named as for --player); repeatable\n"
    "  --root DIR      the simulated device's directory (default $MELODRIFT_DEVICE_ROOT,\n"
    "                  else ${XDG_DATA_HOME:-~/.local/share}/melodrift-device)\n"
    "  --help          this text\n";

// Status 2 marks a bad command line, as against 1 for a bridge that could not start.
int usageError(const std::string& problem) {
  std::cerr << "mpris-bridge: " << problem << "\nTry 'mpris-bridge --help'.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  std::string problem;
  const auto read =
      platform::readCommandLine({{"--player"},
                                 {"--ignore-player"},
                                 {"--root"},
                                 {.name = "--help", .takesValue = false, .shortName = 'h'},
                                 {.name = "--version", .takesValue = false}},
                                words, problem);
  // A command line that cannot be parsed is refused even if it also holds --help.
  if (!read) return usageError(problem);
  const auto given = [&](const char* flag) { return read->values.find(flag); };
  // Help and version are answered before stray arguments are looked at, so "--help extra" still
  // prints the help and exits with 0; help wins if both are given.
  if (given("--help") != read->values.end()) {
    std::cout << kUsage;
    return 0;
  }
  if (given("--version") != read->values.end()) {
    std::cout << "mpris-bridge " << MELODRIFT_VERSION << "\n";
    return 0;
  }
  if (!read->rest.empty()) return usageError("unknown argument " + read->rest.front());
  // An empty word after a flag is a forgotten value.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    // Looks at the raw words, where --player "" from an unset shell variable shows up as a flag
    // followed by an empty word. The loop bound keeps words[i + 1] in range and skips the loop
    // when there are fewer than two words.
    if ((words[i] == "--player" || words[i] == "--ignore-player" || words[i] == "--root") &&
        words[i + 1].empty()) {
      return usageError(words[i] + " needs a value");
    }
  }
  melodrift::MprisBridge::Options options;
  if (const auto player = given("--player"); player != read->values.end()) {
    options.selection.player = player->second;
  }
  // Walks the flags in the order given, so that each repeated --ignore-player adds its own name.
  for (const auto& [flag, value] : read->inOrder) {
    if (flag == "--ignore-player") options.selection.ignored.push_back(value);
  }
  if (const auto root = given("--root"); root != read->values.end()) {
    // Set before the bridge starts, so that it starts with the chosen root. The path is made
    // absolute against the current directory and tidied as text only: from /home/u, "a/../dev"
    // becomes /home/u/dev without resolving symbolic links.
    platform::DeviceRoot::override(
        std::filesystem::absolute(root->second).lexically_normal().string());
  }
  // The options are moved from here and must not be read afterwards. An empty result means the
  // start failed.
  auto bridge = melodrift::MprisBridge::start(std::move(options), std::cerr);
  if (!bridge) return 1;
  return bridge->run();
}
