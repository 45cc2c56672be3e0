/*
 * Picks a subcommand by the first word of the command line and runs it. main looks the word up in
 * a static table, whose matching row goes to the argument parser, supplies the help texts and
 * holds the function to call. A device root given on the command line is put in place before that
 * function runs. The exit status is 2 for a command line that can't be used, 0 for help, and
 * otherwise whatever the subcommand returns.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/foundation/DeviceRoot.h"
#include "platform/host/main/WidgetHostCommand.h"

namespace platform {

// The one dispatch table: add a subcommand here and in a file of its own.
const std::vector<WidgetHostCommand>& widgetHostCommands() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid. Row order is the order of the printed command list. The usage text and the flag list
  // are separate fields: changing one does not change the other.
  static const std::vector<WidgetHostCommand> kCommands{
      {"widgets", "what the extension's bundle offers", "", {}, runWidgetsCommand},
      {"timeline", "the widget's timeline: entries and reload date",
       "[--family F] [--kind K]", {"--family", "--kind"}, runTimelineCommand},
      {"tree", "the archived view of the widget's first entry, as JSON",
       "--family F [--kind K]", {"--family", "--kind"}, runTreeCommand},
      {"render", "one family's picture as a PNG", "--family F [--scale 1|2|3] [--at SECONDS] -o FILE.png",
       {"--family", "--scale", "--at", "-o", "--kind", "--device"}, runRenderCommand},
      {"gallery", "every family and control on one sheet", "[--scale 1|2|3] -o FILE.png",
       {"--scale", "-o", "--device"}, runGalleryCommand},
      {"tap", "a tap at a point (in points): a button runs its intent, elsewhere the deep link",
       "--family F --at X,Y", {"--family", "--at", "--kind", "--device"}, runTapCommand},
      {"watch", "redraws a family into a file every second, reloading when due", "--family F -o FILE.png",
       {"--family", "-o"}, runWatchCommand},
      {"serve", "a live home screen in the browser (loopback only unless --host says otherwise)",
       "[--host ADDRESS] [--port N] [--device NAME]", {"--host", "--port", "--device"}, runServeCommand},
  };
  return kCommands;
}

}  // namespace platform

namespace {

void printUsage(std::ostream& out) {
  out << "usage: widget-host COMMAND [--root DIR] [--locale L] [flags]\n\ncommands:\n";
  for (const auto& command : platform::widgetHostCommands()) {
    out << "  " << command.name << "  " << command.summary << "\n";
  }
  out << "\n--root DIR   the device root the extension reads\n"
         "--locale L   the language of the widgets' fixed texts, e.g. de_DE (default: LC_ALL, LC_MESSAGES or LANG)\n"
         "widget-host COMMAND --help shows a command's flags\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name is left out: `widget-host tree --family F` gives {"tree", "--family",
  // "F"}, so the front word is the subcommand.
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words.front() == "--help" || words.front() == "-h") {
    // Help that was asked for goes to standard output with status 0; a bare call is an error, so
    // its usage goes to standard error with status 2.
    printUsage(words.empty() ? std::cerr : std::cout);
    return words.empty() ? 2 : 0;
  }
  for (const auto& command : platform::widgetHostCommands()) {
    if (words.front() != command.name) continue;
    const auto arguments = platform::parseCommandArguments(
        command, std::vector<std::string>(words.begin() + 1, words.end()), std::cerr);
    if (!arguments) return 2;
    if (arguments->help) {
      std::cout << "usage: widget-host " << command.name << " [--root DIR] [--locale L] " << command.usage
                << "\n  " << command.summary << "\n";
      return 0;
    }
    // The host itself reads the device too (shared state, the intent socket).
    if (const auto root = arguments->values.find("--root"); root != arguments->values.end()) {
      // Must come before command.run: the watcher that serve and watch create builds its folder
      // paths from DeviceRoot::path() in its constructor and keeps them.
      platform::DeviceRoot::override(root->second);
    }
    return command.run(*arguments, std::cout, std::cerr);
  }
  // Reached only when no row matched, since a match returns from inside the loop.
  std::cerr << "widget-host: unknown command " << words.front() << "\n";
  printUsage(std::cerr);
  return 2;
}
