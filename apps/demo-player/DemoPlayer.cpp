/*
 * Turns a demo-player command line into writes to the shared now-playing state, or a printout of
 * it. runDemoPlayer() answers the general help and version itself, passes run to runPlayer() and
 * the rest to runCommand(), which sorts flags from operands and points DeviceRoot at --root before
 * acting. The store calls take no root argument, so that override has to come first. Store writes
 * report a failure as an optional reason, which becomes a CommandFailure and exit status 1; a
 * UsageError ends in status 2 with a pointer to the help.
 */
#include "apps/demo-player/DemoPlayer.h"
#include "apps/demo-player/PlayerSession.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "apps/demo-player/PublishFlags.h"
#include "apps/demo-player/UsageError.h"
#include "platform/commandline/CommandLineFlags.h"
#include "platform/foundation/DeviceRoot.h"
#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/JSONEncoder.h"
#include "platform/foundation/JSONError.h"
#include "platform/foundation/LogText.h"
#include "platform/foundation/URL.h"
#include "platform/imaging/UIImage.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"
#include "shared/NowPlayingWidgetStore.h"
#include "shared/NowPlayingWidgetStoreWrites.h"

namespace melodrift {
namespace {

// Goes to `err` with the usage status when no command is given, and to `out` with success when
// help is asked for.
constexpr const char* kUsage =
    "usage: demo-player COMMAND [--root DIR] [options]\n"
    "       demo-player --help | --version\n"
    "\n"
    "The host application's side of the shared now-playing state.\n"
    "\n"
    "commands:\n"
    "  publish   publish a now-playing record (from flags or a JSON file)\n"
    "  artwork   store a file's bytes as the cover art\n"
    "  clear     remove the record and the cover art\n"
    "  show      print what the widget would read, as JSON\n"
    "  run       play a playlist, obey the widget's intents and publish every change\n"
    "\n"
    "Every command takes --help and --root DIR, the simulated device's directory (default\n"
    "$MELODRIFT_DEVICE_ROOT, else ${XDG_DATA_HOME:-~/.local/share}/melodrift-device).\n";

// Written by hand apart from PublishFlags::flags(), which decides what is accepted: a flag changed
// there needs its line changed here.
constexpr const char* kPublishUsage =
    "usage: demo-player publish [--root DIR] [--from FILE.json] [fields...]\n"
    "\n"
    "Publishes one now-playing record, replacing the previous one whole.\n"
    "Without --from, --title and --artist are required. With --from, the file\n"
    "holds the record's JSON form and every field flag given overrides it.\n"
    "\n"
    "  --from FILE          start from the record in FILE\n"
    "  --title TEXT         track title\n"
    "  --artist TEXT        artist\n"
    "  --album TEXT         album (default: empty)\n"
    "  --playing|--paused   playback state (default: playing)\n"
    "  --elapsed SECONDS    position at updatedAt (default: 0)\n"
    "  --duration SECONDS   track length (default: 0)\n"
    "  --updated-at WHEN    moment of the position: now, ISO 8601 (2026-05-01T12:00:00Z)\n"
    "                       or seconds since 2001-01-01 UTC (default: now, also with --from)\n"
    "  --starred|--unstarred\n"
    "  --badge TEXT         format badge, e.g. \"Hi-Res\"; --no-badge removes it\n"
    "  --up-next \"T|A\"      a queued track, title|artist; repeat in queue order\n";

constexpr const char* kArtworkUsage =
    "usage: demo-player artwork [--root DIR] FILE\n"
    "\n"
    "Stores the bytes of FILE, unchanged, as the shared cover art: a JPEG, PNG,\n"
    "WebP or GIF (its first frame). Any other file is refused and nothing is stored.\n";

constexpr const char* kClearUsage =
    "usage: demo-player clear [--root DIR]\n"
    "\n"
    "Removes the published record and the cover art. The device root must exist.\n";

constexpr const char* kShowUsage =
    "usage: demo-player show [--root DIR]\n"
    "\n"
    "Prints the record as the widget loads it (the fallback when nothing is\n"
    "published), its updatedAt in ISO 8601, and the cover art's size in bytes\n"
    "(null when there is none). The device root must exist.\n";

// Something the command could not do; reported with exit status 1.
class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Resolves a relative path against the working directory and folds "." and ".." by text alone,
// without looking at the disk: "/a/b/../c" becomes "/a/c".
platform::URL fileURL(const std::string& path) {
  return platform::URL::fileURL(std::filesystem::absolute(path).lexically_normal().string());
}

// Returns the whole file or throws CommandFailure, so an unreadable file ends in status 1 and not
// in the usage hint.
platform::Data readFile(const std::string& path) {
  // Cleared first so that a value left by some earlier call is not reported as this read's error.
  // If the read fails and errno is still 0, the message falls back to EIO.
  errno = 0;
  auto bytes = platform::Data::contentsOf(fileURL(path));
  if (!bytes)
    throw CommandFailure("cannot read " + path + ": " + std::strerror(errno != 0 ? errno : EIO));
  return *std::move(bytes);
}

// The read stays outside the try block: a missing file keeps its own "cannot read" message, and
// only a file that was read but does not decode is called "not a now-playing record".
NowPlayingWidgetSnapshot readSnapshotFile(const std::string& path) {
  const platform::Data bytes = readFile(path);
  try {
    return platform::JSONDecoder().decode(bytes, decodeNowPlayingWidgetSnapshot);
  } catch (const platform::DecodingError& error) {
    throw CommandFailure(path + " is not a now-playing record: " + error.what());
  }
}

std::string groupNote() { return " (App Group " + NowPlayingWidgetStore::appGroup() + ")"; }

// A record's text in a message, quoted: whole when short, else its first
// characters and its length, so that a 1 MB title does not flood the terminal.
std::string shownInMessage(const std::string& text) {
  constexpr std::size_t kShownBytes = 80;
  return platform::quotedForLog(text, kShownBytes);
}

// Builds the complete record before saving, so a bad --from file stops the command with the store
// untouched. The "published" line is written only after save() returned no failure.
void publish(const PublishFlags& flags, std::ostream& out) {
  std::optional<NowPlayingWidgetSnapshot> base;
  if (flags.from) base = readSnapshotFile(*flags.from);
  const NowPlayingWidgetSnapshot snapshot = flags.snapshot(base);
  if (const auto failure = NowPlayingWidgetStoreWrites::save(snapshot)) {
    throw CommandFailure("could not publish to the shared store under " +
                         platform::DeviceRoot::path() + groupNote() + ": " + *failure);
  }
  out << "published " << shownInMessage(snapshot.title()) << " by "
      << shownInMessage(snapshot.artist()) << "\n";
}

void storeArtwork(const std::string& path, std::ostream& out) {
  const platform::Data bytes = readFile(path);
  // Stored, a file the widget cannot show would only show the placeholder.
  // Decoding it for a single pixel is cheap: JPEGs decode at an eighth.
  if (!platform::UIImage::fromData(bytes, 1, 1)) {
    throw CommandFailure(path +
                         " is not a cover the widget can show (a JPEG, PNG, WebP or GIF); "
                         "nothing was stored");
  }
  // Saves the bytes as they were read; the one-pixel image above served only as a test and is
  // dropped.
  if (const auto failure = NowPlayingWidgetStoreWrites::saveArtworkData(bytes)) {
    throw CommandFailure("could not store the cover art: " + *failure + groupNote());
  }
  out << "stored " << bytes.size() << " bytes of cover art\n";
}

void show(std::ostream& out) {
  const NowPlayingWidgetSnapshot snapshot = NowPlayingWidgetStore::load();
  const auto artwork = NowPlayingWidgetStore::loadArtworkData();
  // Encodes the loaded record and parses the result again, so the report nests the record's own
  // JSON form instead of a second, hand-kept list of its fields. ordered_json keeps the keys in
  // the order they were written.
  const platform::Data form =
      platform::JSONEncoder().encode(snapshot, encodeNowPlayingWidgetSnapshot);
  nlohmann::ordered_json report;
  report["snapshot"] = nlohmann::ordered_json::parse(form.view());
  // For people; programs read the stored number in the record.
  report["updatedAtISO8601"] = snapshot.updatedAt().toString();
  // No artwork gives null, which stays distinct from a stored size of 0.
  report["artworkByteCount"] = artwork ? nlohmann::ordered_json(artwork->size()) : nullptr;
  out << report.dump(2) << "\n";
}

// The command's help text; nothing for an unknown command.
const char* commandUsage(const std::string& command) {
  // run has no entry because runDemoPlayer() dispatches it before this table is consulted. A new
  // command needs an entry here, or runCommand() rejects it as unknown.
  static const std::map<std::string, const char*> kUsages{{"publish", kPublishUsage},
                                                          {"artwork", kArtworkUsage},
                                                          {"clear", kClearUsage},
                                                          {"show", kShowUsage}};
  const auto usage = kUsages.find(command);
  return usage == kUsages.end() ? nullptr : usage->second;
}

// Settles the command name, the flags and the number of operands before it touches the device
// root, so a mistyped line changes nothing. Throws UsageError or CommandFailure for
// runDemoPlayer() to report; a normal return is always success.
int runCommand(const std::string& command, const std::vector<std::string>& arguments,
               std::ostream& out) {
  const char* usage = commandUsage(command);
  if (usage == nullptr) throw UsageError("unknown command '" + command + "'");

  std::vector<platform::CommandLineFlag> flags{
      {"--root"}, {.name = "--help", .takesValue = false, .shortName = 'h'}};
  // Field flags are known to publish alone; the other commands accept just --root and --help.
  if (command == "publish") {
    flags.insert(flags.end(), PublishFlags::flags().begin(), PublishFlags::flags().end());
  }
  std::string problem;
  const auto read =
      platform::readCommandLine(flags, arguments, problem, {.flagLikeValuesAreMissing = true});
  if (!read) throw UsageError(problem);
  // Answered before operands are counted, so "artwork --help" prints the help and does not
  // complain about a missing FILE.
  if (read->values.contains("--help")) {
    out << usage;
    return kExitSuccess;
  }
  std::vector<std::string> operands;
  for (const std::string& word : read->rest) {
    // A leftover word with two dashes is a flag this command does not know. The message drops any
    // value: "--colour=red" is reported as "--colour". When there is no '=', find() gives npos and
    // the whole word is shown.
    if (word.rfind("--", 0) == 0) {
      throw UsageError("unknown flag " + word.substr(0, word.find('=')) + " for " + command);
    }
    operands.push_back(word);
  }
  std::optional<std::string> root;
  PublishFlags publishFlags;
  for (const auto& [flag, value] : read->inOrder) {
    if (flag == "--root") {
      // With --root given more than once, the last one counts.
      root = value;
      if (root->empty()) throw UsageError("--root needs a directory");
    } else {
      publishFlags.take(flag, value);
    }
  }
  const std::size_t wantedOperands = command == "artwork" ? 1 : 0;
  if (operands.size() < wantedOperands) throw UsageError(command + " needs a FILE");
  // Names the first surplus word: for "clear x" that is operands[0], for "artwork a.png b.png" it
  // is operands[1].
  if (operands.size() > wantedOperands)
    throw UsageError("unexpected argument '" + operands[wantedOperands] + "'");

  // Without --root nothing is checked or overridden here, and DeviceRoot keeps its own default.
  if (root) {
    const std::string path = std::filesystem::absolute(*root).lexically_normal().string();
    // show only reads, and there is nothing to clear in a root that is not there: a
    // missing one is a mistake, not one to create (nor to call cleared).
    if (command == "show" || command == "clear") {
      if (const auto problem = platform::DeviceRoot::problemReading(path))
        throw CommandFailure(*problem);
    }
    // Comes after the check, so show and clear never switch to a root that has a problem, and
    // before the commands below, which find their files through DeviceRoot.
    platform::DeviceRoot::override(path);
  }
  if (command == "publish") {
    publish(publishFlags, out);
  } else if (command == "artwork") {
    storeArtwork(operands[0], out);
  } else if (command == "clear") {
    if (const auto failure = NowPlayingWidgetStoreWrites::clear()) {
      throw CommandFailure("could not clear: " + *failure + groupNote());
    }
    // Only show is left for the last branch, since commandUsage() has already turned away names
    // outside its table.
    out << "cleared\n";
  } else {
    show(out);
  }
  return kExitSuccess;
}

}  // namespace

// The first argument alone selects the branch, and each branch returns the process's exit status.
int runDemoPlayer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  if (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help") {
    out << kUsage;
    return kExitSuccess;
  }
  if (arguments[0] == "--version") {
    out << "demo-player " << MELODRIFT_VERSION << "\n";
    return kExitSuccess;
  }
  const std::string& command = arguments[0];
  // Kept ahead of the try block and of runCommand(), which has no usage text for run and would
  // call it unknown.
  if (command == "run") {
    return runPlayer(std::vector<std::string>(arguments.begin() + 1, arguments.end()), out, err);
  }
  try {
    return runCommand(command, std::vector<std::string>(arguments.begin() + 1, arguments.end()),
                      out);
  } catch (const UsageError& error) {
    // The hint names the command only if it has its own help: a wrong flag to show suggests
    // 'demo-player show --help', an unknown command suggests 'demo-player --help'.
    err << "demo-player: " << error.what() << "\n"
        << "Try 'demo-player " << (commandUsage(command) ? command + " " : "") << "--help'.\n";
    return kExitUsage;
  } catch (const CommandFailure& error) {
    // No help hint here: the command line was understood, but the work could not be done.
    err << "demo-player: " << error.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace melodrift
