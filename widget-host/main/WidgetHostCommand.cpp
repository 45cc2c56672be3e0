/*
 * Holds what the subcommands share: reading their flags, turning flag values into typed arguments,
 * making the extension client, and stopping on a signal. parseSubcommandFlags runs first and
 * yields the flags that the argument helpers look up. Those helpers write their own message to
 * `err` and return nothing on failure, so a caller only picks its exit code. The stop flag and its
 * pipe are process-wide state, set by the signal handler and watched by the long-running loops.
 */
#include "widget-host/main/WidgetHostCommand.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <ostream>

#include "platform/commandline/CommandLineFlags.h"
#include "platform/foundation/StringTables.h"

namespace platform {
namespace {

std::atomic<bool> stopRequested{false};
// Written to on a stop, so a wait in the kernel ends at once whichever thread took the signal.
int stopPipe[2] = {-1, -1};
// The flag is stored before the byte is written, so a loop woken by the pipe already finds it
// true. A handler may only make async-signal-safe calls, which write is.
extern "C" void requestStop(int /*signal*/) {
  stopRequested.store(true);
  const char byte = 1;
  if (stopPipe[1] >= 0 && ::write(stopPipe[1], &byte, 1) < 0) {
    // The pipe is full: a stop is already waiting to be read.
  }
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

std::string familyNames() {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(WidgetFamily::unknown));
  // Relies on `unknown` being the last enumerator and on the values before it running from 0
  // without gaps.
  for (int family = 0; family < static_cast<int>(WidgetFamily::unknown); ++family) {
    names.emplace_back(toString(static_cast<WidgetFamily>(family)));
  }
  return joined(names);
}

std::string deviceNames() { return joined(DeviceGeometry::names()); }

const std::atomic<bool>& stopOnSignals() {
  // The pipe is made before the handlers that write to it, and a second call reuses it. It is
  // non-blocking so that a full pipe cannot hang the handler. If it cannot be made, both ends are
  // -1: the handler skips the write, poll ignores the negative descriptor, and the flag alone
  // carries the stop.
  if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    stopPipe[0] = stopPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return stopRequested;
}

int stopSignalDescriptor() { return stopPipe[0]; }

std::optional<SubcommandFlags> parseSubcommandFlags(const WidgetHostCommand& command,
                                                    const std::vector<std::string>& words,
                                                    std::ostream& err) {
  // These two are accepted by all subcommands, whatever the command's own list says.
  std::vector<CommandLineFlag> flags{{"--root"}, {"--locale"}};
  // A flag without a value's name is a switch.
  for (const CommandFlag& flag : command.flags)
    flags.push_back({.name = flag.name, .takesValue = !flag.value.empty()});
  flags.push_back({.name = "--help", .takesValue = false, .shortName = 'h'});
  std::string problem;
  std::optional<ReadCommandLine> read = readCommandLine(flags, words, problem);
  if (!read) {
    err << "widget-host " << command.name << ": " << problem << "\n";
    return std::nullopt;
  }
  // No command takes operands: the first word left is an unknown flag, named without its value.
  if (!read->rest.empty()) {
    std::string word = read->rest.front();
    // "--size=3" is reported as "--size"; without an "=" find gives npos and the word stays whole.
    if (word.rfind("--", 0) == 0) word = word.substr(0, word.find('='));
    err << "widget-host " << command.name << ": unknown argument " << word << "\n";
    return std::nullopt;
  }
  SubcommandFlags arguments;
  // erase returns how many it removed, so this sets `help` and takes the switch out of `values` in
  // one step. It must come before the move below.
  arguments.help = read->values.erase("--help") > 0;
  arguments.values = std::move(read->values);
  for (auto& [flag, value] : read->inOrder) {
    // Gathers the values of a repeated flag in command-line order: "--x a --x b" is kept as a, b
    // under "--x".
    if (flag != "--help") arguments.allValues[flag].push_back(std::move(value));
  }
  arguments.words = words;
  // Checked here so that a mistyped locale stops the command instead of quietly becoming the
  // environment's in localeArgument.
  if (const auto locale = arguments.values.find("--locale");
      locale != arguments.values.end() && !Locale::fromName(locale->second)) {
    err << "widget-host " << command.name << ": --locale " << locale->second
        << " is not a locale name\n";
    return std::nullopt;
  }
  return arguments;
}

Locale localeArgument(const SubcommandFlags& arguments) {
  const auto given = arguments.values.find("--locale");
  if (given == arguments.values.end()) return Locale::fromEnvironment();
  // Parsed flags have passed the check above; the fallback covers flags filled in by code, as
  // serve does for its workbench clients.
  return Locale::fromName(given->second).value_or(Locale::fromEnvironment());
}

ExtensionClient makeExtensionClient(const SubcommandFlags& arguments) {
  ExtensionClient::Options options;
  options.executable = ExtensionClient::defaultExecutablePath();
  // Without --root the variable is not added to the options at all, rather than passed empty.
  if (const auto root = arguments.values.find("--root"); root != arguments.values.end()) {
    options.environment.emplace_back("MELODRIFT_DEVICE_ROOT", root->second);
  }
  // The extension shows its fixed texts in the host's language.
  options.environment.emplace_back(kLocaleVariable, localeArgument(arguments).identifier());
  return ExtensionClient(std::move(options));
}

// The fallback stands in only for a missing flag. Passing none makes --family required, and an
// unknown name is an error either way.
std::optional<WidgetFamily> familyArgument(const SubcommandFlags& arguments,
                                           std::optional<WidgetFamily> fallback,
                                           std::ostream& err) {
  const auto given = arguments.values.find("--family");
  if (given == arguments.values.end()) {
    if (!fallback) err << "widget-host: --family is required\n";
    return fallback;
  }
  const auto family = widgetFamilyFromString(given->second);
  if (!family)
    err << "widget-host: unknown family " << given->second << "; the families are " << familyNames()
        << "\n";
  return family;
}

// A result that is present never holds a null pointer: an unknown name becomes nullopt, so callers
// may dereference twice.
std::optional<const DeviceGeometry*> deviceArgument(const SubcommandFlags& arguments,
                                                    std::ostream& err) {
  const auto given = arguments.values.find("--device");
  if (given == arguments.values.end()) return &DeviceGeometry::standard();
  if (const auto* device = DeviceGeometry::named(given->second)) return device;
  err << "widget-host: unknown device " << given->second << "; the devices are " << deviceNames()
      << "\n";
  return std::nullopt;
}

std::optional<std::string> widgetKindArgument(const SubcommandFlags& arguments,
                                              ExtensionClient& client, std::ostream& err) {
  // A given kind is returned without asking the extension, so a wrong one shows up only in a later
  // request.
  if (const auto given = arguments.values.find("--kind"); given != arguments.values.end()) {
    return given->second;
  }
  const auto members = client.bundle();
  if (!members) {
    err << "widget-host: " << members.error << "\n";
    return std::nullopt;
  }
  for (const ExtensionBundleMember& member : *members.value) {
    // Without --kind the first widget in bundle order is taken; controls before it are passed
    // over.
    if (member.type == ExtensionBundleMember::Type::widget) return member.kind;
  }
  err << "widget-host: the extension offers no widget\n";
  return std::nullopt;
}

// Makes two requests in turn: the timeline, then the view of its first entry.
std::optional<View> firstEntryView(ExtensionClient& client, const std::string& kind,
                                   WidgetFamily family, const ExtensionDisplay& display,
                                   std::ostream& err) {
  const auto timeline = client.timeline(kind, family);
  // The order matters: `value` is read only once the timeline is known to have succeeded. An empty
  // timeline has no error text of its own, hence the choice of message below.
  if (!timeline || timeline.value->entries.empty()) {
    err << "widget-host: " << (timeline ? "the timeline has no entry" : timeline.error) << "\n";
    return std::nullopt;
  }
  const auto view = client.view(kind, family, timeline.value->entries.front(), display);
  if (!view) {
    err << "widget-host: " << view.error << "\n";
    return std::nullopt;
  }
  return *view.value;
}

}  // namespace platform
