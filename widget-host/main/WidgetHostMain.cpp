/*
 * Turns the command line into one call of a subcommand. The first word is matched against the
 * table of widgetHostCommands, parseSubcommandFlags reads the words after it, and main settles the
 * device root before it calls the entry's run with the standard streams. Both usage printers read
 * the same table, so a command that can be run is also listed. Status 2 stands for a usage error,
 * found here or returned by a command, and ends with a pointer to the help.
 */
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "platform/foundation/DeviceRoot.h"
#include "widget-host/main/WidgetHostCommand.h"

namespace platform {
namespace {

// Text for the help only: a null fallback reads "(required)", and "systemMedium" reads "(default
// systemMedium)". Nothing here applies the default or insists on the flag.
CommandFlag familyFlag(const char* fallback) {
  return {"--family", "F",
          "the family: " + familyNames() +
              (fallback ? std::string(" (default ") + fallback + ")" : " (required)")};
}
CommandFlag kindFlag() {
  return {"--kind", "K", "the widget's kind (default: the first widget the extension offers)"};
}
CommandFlag scaleFlag() {
  // Built from the shared constant, so the help follows a change of it; at 3 it reads "(default
  // 3)".
  return {"--scale", "1|2|3",
          "pixels per point (default " + std::to_string(kDefaultPictureScale) + ")"};
}
// The default's name is asked of DeviceGeometry::standard(), so a new standard phone shows up here
// by itself.
CommandFlag deviceFlag() {
  return {"--device", "NAME",
          "the phone whose sizes are drawn: " + deviceNames() + " (default " +
              DeviceGeometry::standard().name + ")"};
}
CommandFlag outputFlag() {
  return {"-o", "FILE.png", "the picture's file; - writes it to standard output"};
}

}  // namespace

// The one dispatch table: add a subcommand here and in a file of its own.
const std::vector<WidgetHostCommand>& widgetHostCommands() {
  // Built once, on the first call, because the entries hold strings put together at run time; the
  // reference handed out stays good until the program exits. The synopsis and the flag list of an
  // entry are separate texts, so a new flag has to be written in both.
  static const std::vector<WidgetHostCommand> kCommands{
      {"widgets", "what the extension's bundle offers", "", {}, runWidgetsCommand},
      {"timeline",
       "the widget's timeline: entries and reload date",
       "[--family F] [--kind K]",
       {familyFlag("systemMedium"), kindFlag()},
       runTimelineCommand},
      {"tree",
       "the archived view of the widget's first entry, as JSON",
       "--family F [--kind K]",
       {familyFlag(nullptr), kindFlag()},
       runTreeCommand},
      {"render",
       "one family's picture as a PNG",
       "--family F [--kind K] [--scale 1|2|3] [--at WHEN] [--device NAME] [--mode M] -o FILE.png",
       {familyFlag(nullptr),
        kindFlag(),
        scaleFlag(),
        {"--at", "WHEN",
         "the moment drawn: ISO 8601 (2026-05-01T12:00:00Z) or seconds since 2001-01-01 UTC "
         "(default now)"},
        deviceFlag(),
        {"--mode", "M",
         "how it is coloured: fullColor, vibrant (the lock screen's one tone) or tinted "
         "(default: vibrant for accessories, fullColor at home)"},
        outputFlag()},
       runRenderCommand},
      {"gallery",
       "every family and control on one sheet",
       "[--scale 1|2|3] [--device NAME] [--also FAMILY@LOCALE|MODE] -o FILE.png",
       {scaleFlag(),
        deviceFlag(),
        {"--also", "FAMILY@LOCALE|MODE",
         "that family once more, in that locale's language and layout direction, or in that "
         "mode: fullColor, vibrant, tinted (e.g. systemMedium@ar, systemSmall@tinted, "
         "accessoryInline@ar@fullColor)"},
        outputFlag()},
       runGalleryCommand},
      {"tap",
       "a tap at a point (in points): a button runs its intent, elsewhere the deep link",
       "--family F --at X,Y [--kind K] [--device NAME]",
       {familyFlag(nullptr),
        {"--at", "X,Y", "the point tapped, in points from the top left, e.g. 218,127"},
        kindFlag(),
        deviceFlag()},
       runTapCommand},
      {"watch",
       "keeps a family's picture in a file: redrawn when a publish, the reload date or the "
       "live bar's next step changes it",
       "--family F -o FILE.png",
       {familyFlag(nullptr),
        {"-o", "FILE.png", "the picture's file, rewritten whenever the picture changes"}},
       runWatchCommand},
      {"serve",
       "a live home screen in the browser (loopback only unless --host says otherwise)",
       "[--host HOST] [--port N] [--device NAME] [--address-file FILE]",
       {{"--host", "HOST",
         "an IPv4 or IPv6 address or a host name to listen on (default 127.0.0.1)"},
        {"--port", "N",
         "0 to 65535; 0 picks a free one (default " + std::to_string(kDefaultServePort) + ")"},
        deviceFlag(),
        {"--address-file", "FILE",
         "writes the address to open, with this run's secret, to FILE (readable by you alone) "
         "instead of printing the secret: for a log that others may read"}},
       runServeCommand},
      {"desktop",
       "the widget in a window of its own on the desktop (X11 or Wayland)",
       "[--family F]... [--device NAME] [--keep-above]",
       {{"--family", "F",
         "a family to show, repeatable, in the window's order: " + familyNames() +
             " (default systemMedium)"},
        deviceFlag(),
        {"--keep-above", "",
         "keeps the window above the others, on X11; Wayland has no portable way to ask it, so "
         "there use your compositor's window rules"}},
       runDesktopCommand},
  };
  return kCommands;
}

}  // namespace platform

namespace {

// Both usage printers show these two texts, since every command takes the two flags.
constexpr const char* kRootHelp =
    "the device root (default $MELODRIFT_DEVICE_ROOT, else "
    "${XDG_DATA_HOME:-~/.local/share}/melodrift-device)";
constexpr const char* kLocaleHelp =
    "the language of the widgets' fixed texts, e.g. de_DE (default: LC_ALL, LC_MESSAGES or LANG)";

// The stream is the caller's choice: help that was asked for goes to standard output, help after a
// mistake to standard error.
void printUsage(std::ostream& out) {
  out << "usage: widget-host COMMAND [--root DIR] [--locale L] [flags]\n"
         "       widget-host --help | --version\n\ncommands:\n";
  for (const auto& command : platform::widgetHostCommands()) {
    // setw holds for the next item only, so it is set again for each row. Ten columns leave two
    // spaces after "timeline", the longest name; a name of ten letters or more would run into its
    // summary.
    out << "  " << std::left << std::setw(10) << command.name << command.summary << "\n";
  }
  out << "\n  --root DIR  " << kRootHelp << "\n  --locale L  " << kLocaleHelp
      << "\n\nwidget-host COMMAND --help shows a command's flags.\n";
}

void printCommandUsage(const platform::WidgetHostCommand& command, std::ostream& out) {
  // The first character of the synopsis decides about the space, so an entry without flags, such
  // as "widgets", needs an empty string there and not null.
  out << "usage: widget-host " << command.name << " [--root DIR] [--locale L]"
      << (*command.synopsis ? " " : "") << command.synopsis << "\n  " << command.summary << "\n\n";
  // The flag comes by value because its end is trimmed: a switch such as --keep-above has no
  // value, which leaves a space behind the name.
  const auto line = [&out](std::string flag, const std::string& text) {
    while (!flag.empty() && flag.back() == ' ') flag.pop_back();
    // The width is a minimum and cuts nothing. "--also FAMILY@LOCALE|MODE" is longer than 20 and
    // pushes its text to the right, with the extra space still between them.
    out << "  " << std::left << std::setw(20) << flag << " " << text << "\n";
  };
  line("--root DIR", kRootHelp);
  line("--locale L", kLocaleHelp);
  for (const auto& flag : command.flags) line(flag.name + " " + flag.value, flag.text);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name is left out, so the first word is the command.
  const std::vector<std::string> words(argv + 1, argv + argc);
  // A missing command counts as a mistake: the usage goes to standard error with status 2, where
  // --help gives the same text on standard output with status 0.
  if (words.empty()) {
    printUsage(std::cerr);
    return 2;
  }
  // Looked for in the first place only; a --help after a command's name reaches the parser and
  // comes back as arguments->help.
  if (words.front() == "--help" || words.front() == "-h") {
    printUsage(std::cout);
    return 0;
  }
  if (words.front() == "--version") {
    std::cout << "widget-host " << MELODRIFT_VERSION << "\n";
    return 0;
  }
  for (const auto& command : platform::widgetHostCommands()) {
    if (words.front() != command.name) continue;
    // The parser gets only the words after the command's name, and has already written its message
    // when it returns nothing.
    const auto arguments = platform::parseSubcommandFlags(
        command, std::vector<std::string>(words.begin() + 1, words.end()), std::cerr);
    // A usage error says where the command's flags are described.
    const auto usageError = [&command] {
      std::cerr << "Try 'widget-host " << command.name << " --help'.\n";
      return 2;
    };
    if (!arguments) return usageError();
    // Answered before the root is looked at, so a command's help can be read even with a root that
    // does not exist.
    if (arguments->help) {
      printCommandUsage(command, std::cout);
      return 0;
    }
    // The host itself reads the device too (shared state, the intent socket). Every
    // command only reads it, so a root that is not there is a mistake, not one to create.
    if (const auto root = arguments->values.find("--root"); root != arguments->values.end()) {
      // An empty value is a mistake in the command line and gets the help pointer with status 2. A
      // directory that cannot be read is a well-formed request that failed, so it ends with 1 and
      // no pointer.
      if (root->second.empty()) {
        std::cerr << "widget-host " << command.name << ": --root needs a directory\n";
        return usageError();
      }
      if (const auto problem = platform::DeviceRoot::problemReading(root->second)) {
        std::cerr << "widget-host " << command.name << ": " << *problem << "\n";
        return 1;
      }
      // Has to come before run, so that the command's own reads of the device find the chosen
      // root. Without --root nothing is overridden.
      platform::DeviceRoot::override(root->second);
    }
    const int status = command.run(*arguments, std::cout, std::cerr);
    // A command reports its own usage errors by returning 2 and gets the same pointer to its help;
    // other statuses pass through unchanged. A failure that is not about usage therefore needs
    // another number.
    return status == 2 ? usageError() : status;
  }
  std::cerr << "widget-host: unknown command " << words.front() << "\n";
  // rfind from position 0 can match only at the start, so this asks whether the word begins with a
  // dash. "widget-host --root DIR timeline" ends here, with "--root" taken for the command.
  if (words.front().rfind('-', 0) == 0) {
    std::cerr << "The command comes first, its flags after it: widget-host timeline --root DIR\n";
  }
  printUsage(std::cerr);
  return 2;
}
