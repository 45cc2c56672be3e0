#pragma once

#include <atomic>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Locale.h"
#include "platform/widgets/WidgetFamily.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/process/ExtensionClient.h"

namespace platform {

// The flags of one subcommand, as given: "--name value" pairs and "--help".
struct SubcommandFlags {
  std::map<std::string, std::string> values;                  // the last value of each flag
  std::map<std::string, std::vector<std::string>> allValues;  // every value, for repeatable flags
  std::vector<std::string> words;  // as given, for a command that hands them on
  bool help = false;
};

// One flag a subcommand takes, as its --help describes it.
struct CommandFlag {
  std::string name;   // "--family"
  std::string value;  // "F", what the synopsis calls its value; empty for a switch
  std::string text;   // what it means, its valid values and its default
};

// One subcommand of widget-host; `run` returns the exit status.
struct WidgetHostCommand {
  const char* name;
  const char* summary;
  // The flags beyond --root and --help, as one line, e.g. "--family F [--kind K]".
  const char* synopsis;
  // Those flags, described.
  std::vector<CommandFlag> flags;
  int (*run)(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
};

// Defaults the commands and their help share.
constexpr int kDefaultPictureScale = 3;
constexpr int kDefaultServePort = 8390;

// Every subcommand, in the order --help lists them.
const std::vector<WidgetHostCommand>& widgetHostCommands();

// Reads "--name value" flags (--root and --locale for every command); nothing,
// with a message on `err`, for a bad one.
std::optional<SubcommandFlags> parseSubcommandFlags(const WidgetHostCommand& command,
                                                    const std::vector<std::string>& words,
                                                    std::ostream& err);

// The valid values of --family and --device, for help and errors.
std::string familyNames();
std::string deviceNames();

// The --locale flag, else the locale of LC_ALL, LC_MESSAGES or LANG.
Locale localeArgument(const SubcommandFlags& arguments);
// A client for the extension, with --root passed on as its device root and
// the locale as its language.
ExtensionClient makeExtensionClient(const SubcommandFlags& arguments);
// The --family flag, or `fallback` when absent; nothing (message on `err`) when unknown.
std::optional<WidgetFamily> familyArgument(const SubcommandFlags& arguments,
                                           std::optional<WidgetFamily> fallback, std::ostream& err);
// The --device flag, or the standard phone when absent; nothing (message on `err`) when unknown.
std::optional<const DeviceGeometry*> deviceArgument(const SubcommandFlags& arguments,
                                                    std::ostream& err);
// The --kind flag, or the first widget the bundle announces; nothing (message on `err`) otherwise.
std::optional<std::string> widgetKindArgument(const SubcommandFlags& arguments,
                                              ExtensionClient& client, std::ostream& err);

// The view of the first entry of the widget's timeline in a family, drawn at
// `display`; nothing (message on `err`) when the extension gives none.
std::optional<View> firstEntryView(ExtensionClient& client, const std::string& kind,
                                   WidgetFamily family, const ExtensionDisplay& display,
                                   std::ostream& err);

// Becomes true on SIGINT or SIGTERM, so a long-running command can end cleanly.
const std::atomic<bool>& stopOnSignals();
// Readable once a stop was requested (after stopOnSignals), for waits on descriptors.
int stopSignalDescriptor();

// The subcommands themselves, one file each.
int runWidgetsCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
int runTimelineCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
int runTreeCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
int runRenderCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
int runGalleryCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
int runTapCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
int runWatchCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
int runServeCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);
// Defined twice: widget-host's runs the window program beside it, which is
// widget-host with the GTK window linked in and this defined as the window.
int runDesktopCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err);

}  // namespace platform
