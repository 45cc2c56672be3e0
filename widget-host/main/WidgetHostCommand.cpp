#include "widget-host/main/WidgetHostCommand.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <ostream>

#include "platform/foundation/StringTables.h"

namespace platform {
namespace {

std::atomic<bool> stopRequested{false};
// Written to on a stop, so a wait in the kernel ends at once whichever thread took the signal.
int stopPipe[2] = {-1, -1};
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
  for (int family = 0; family < static_cast<int>(WidgetFamily::unknown); ++family) {
    names.emplace_back(toString(static_cast<WidgetFamily>(family)));
  }
  return joined(names);
}

std::string deviceNames() { return joined(DeviceGeometry::names()); }

const std::atomic<bool>& stopOnSignals() {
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

namespace {

// GOption hands every flag to this, under the name it was given by ("--family", "-o").
gboolean takeFlag(const gchar* name, const gchar* value, gpointer data, GError** /*error*/) {
  auto& flags = *static_cast<SubcommandFlags*>(data);
  std::string given = name;
  // "--o" is GOption's long form of "-o": kept under the name the commands read.
  if (given.size() == 3 && given.rfind("--", 0) == 0) given.erase(0, 1);
  if (value == nullptr) {
    flags.help = true;
  } else {
    flags.values[given] = value;
  }
  return TRUE;
}

// What a GOption entry needs of a flag's name: "--family" is the long name
// "family", "-o" the short name 'o' (GOption wants a long name too: "o").
struct FlagName {
  std::string longName;
  char shortName = 0;
};
FlagName flagName(const std::string& name) {
  if (name.rfind("--", 0) == 0) return {name.substr(2), 0};
  return {name.substr(1), name.size() == 2 ? name[1] : char(0)};
}

}  // namespace

std::optional<SubcommandFlags> parseSubcommandFlags(const WidgetHostCommand& command,
                                                    const std::vector<std::string>& words,
                                                    std::ostream& err) {
  std::vector<std::string> valued{"--root", "--locale"};
  for (const CommandFlag& flag : command.flags) valued.push_back(flag.name);
  const auto takesValue = [&](const std::string& word) {
    return std::find(valued.begin(), valued.end(), word) != valued.end();
  };
  const auto unknown = [&](std::string word) {
    // "--name=value" is named without its value.
    if (word.rfind("--", 0) == 0) word = word.substr(0, word.find('='));
    err << "widget-host " << command.name << ": unknown argument " << word << "\n";
    return std::nullopt;
  };
  // GOption takes "--" as the end of the flags; none of these commands has operands.
  if (std::find(words.begin(), words.end(), "--") != words.end()) return unknown("--");
  // GOption takes the next word as a flag's value, whatever it is; only the last can lack one.
  if (!words.empty() && takesValue(words.back())) {
    err << "widget-host " << command.name << ": " << words.back() << " needs a value\n";
    return std::nullopt;
  }

  SubcommandFlags arguments;
  std::vector<FlagName> names;
  names.reserve(valued.size());
  for (const std::string& name : valued) names.push_back(flagName(name));
  std::vector<GOptionEntry> entries;
  entries.reserve(names.size() + 2);
  const auto callback = reinterpret_cast<gpointer>(+takeFlag);
  for (const FlagName& name : names) {
    entries.push_back({name.longName.c_str(), name.shortName, 0, G_OPTION_ARG_CALLBACK, callback,
                       nullptr, nullptr});
  }
  entries.push_back(
      {"help", 'h', G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK, callback, nullptr, nullptr});
  entries.push_back({});

  // Help and errors are the commands' own words, so GOption's are off and
  // what it does not know is left for us to name.
  GOptionContext* context = g_option_context_new(nullptr);
  g_option_context_set_help_enabled(context, FALSE);
  g_option_context_set_ignore_unknown_options(context, TRUE);
  GOptionGroup* group = g_option_group_new("flags", "", "", &arguments, nullptr);
  g_option_group_add_entries(group, entries.data());
  g_option_context_set_main_group(context, group);
  std::vector<gchar*> argv{g_strdup("widget-host")};
  for (const std::string& word : words) argv.push_back(g_strdup(word.c_str()));
  argv.push_back(nullptr);
  gchar** strv = g_strdupv(argv.data());
  for (gchar* word : argv) g_free(word);
  GError* error = nullptr;
  const bool parsed = g_option_context_parse_strv(context, &strv, &error);
  const std::optional<std::string> leftOver =
      parsed && strv[1] != nullptr ? std::optional<std::string>(strv[1]) : std::nullopt;
  const std::string why = error != nullptr ? error->message : "";
  g_clear_error(&error);
  g_strfreev(strv);
  g_option_context_free(context);
  if (!parsed) {
    err << "widget-host " << command.name << ": " << why << "\n";
    return std::nullopt;
  }
  if (leftOver) return unknown(*leftOver);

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
  return Locale::fromName(given->second).value_or(Locale::fromEnvironment());
}

ExtensionClient makeExtensionClient(const SubcommandFlags& arguments) {
  ExtensionClient::Options options;
  options.executable = ExtensionClient::defaultExecutablePath();
  if (const auto root = arguments.values.find("--root"); root != arguments.values.end()) {
    options.environment.emplace_back("MELODRIFT_DEVICE_ROOT", root->second);
  }
  // The extension shows its fixed texts in the host's language.
  options.environment.emplace_back(kLocaleVariable, localeArgument(arguments).identifier());
  return ExtensionClient(std::move(options));
}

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
  if (const auto given = arguments.values.find("--kind"); given != arguments.values.end()) {
    return given->second;
  }
  const auto members = client.bundle();
  if (!members) {
    err << "widget-host: " << members.error << "\n";
    return std::nullopt;
  }
  for (const ExtensionBundleMember& member : *members.value) {
    if (member.type == ExtensionBundleMember::Type::widget) return member.kind;
  }
  err << "widget-host: the extension offers no widget\n";
  return std::nullopt;
}

std::optional<View> firstEntryView(ExtensionClient& client, const std::string& kind,
                                   WidgetFamily family, const ExtensionDisplay& display,
                                   std::ostream& err) {
  const auto timeline = client.timeline(kind, family);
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
