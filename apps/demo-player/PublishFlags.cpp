/*
 * Gathers the flags of the publish command and builds a record from them. take is called for each
 * flag and checks its value at once; a field left empty means the flag was not given. snapshot
 * then fills those gaps from the base record or from defaults, and only there are a title and an
 * artist demanded, since a base may supply them.
 */
#include "apps/demo-player/PublishFlags.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace melodrift {
namespace {

// A finite number; the store could not write NaN or an infinity anyway.
double number(const std::string& flag, const std::string& text) {
  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "12abc" stops at the "a" and is refused, and "1e999" is out of
  // range. The empty text needs its own test because there the end pointer equals the end of the
  // text.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE ||
      !std::isfinite(value)) {
    throw UsageError(flag + " needs a number, not '" + text + "'");
  }
  return value;
}

double seconds(const std::string& flag, const std::string& text) {
  const double value = number(flag, text);
  if (value < 0)
    throw UsageError(flag + " needs a number of seconds of at least 0, not '" + text + "'");
  return value;
}

// now, an ISO 8601 moment, or seconds since the reference date as the record stores them.
platform::Date moment(const std::string& flag, const std::string& text) {
  if (text == "now") return platform::Date::now();
  if (const auto date = platform::Date::fromISO8601(text)) return *date;
  try {
    // Uses number and not seconds, so a moment before the reference date may be negative. The
    // error is caught to name all three accepted forms instead of only a number.
    return platform::Date(number(flag, text));
  } catch (const UsageError&) {
    throw UsageError(flag +
                     " needs now, an ISO 8601 moment (2026-05-01T12:00:00Z) or seconds, not '" +
                     text + "'");
  }
}

UpcomingTrackSnapshot upcomingTrack(const std::string& text) {
  // Splits at the first bar, so "A|B|C" is title "A" and artist "B|C". Either side may be empty.
  const std::size_t bar = text.find('|');
  if (bar == std::string::npos) {
    throw UsageError("--up-next needs \"Title|Artist\", not '" + text + "'");
  }
  return UpcomingTrackSnapshot(text.substr(0, bar), text.substr(bar + 1));
}

// Switch pairs such as --playing/--paused: giving both is a mistake.
void setSwitch(std::optional<bool>& field, bool value, const char* flag, const char* opposite) {
  // Repeating the same switch is harmless; only its opposite is refused.
  if (field && *field != value) {
    throw UsageError(std::string(flag) + " and " + opposite + " exclude each other");
  }
  field = value;
}

}  // namespace

// Built once and returned by reference. A flag added here needs a branch in take, which passes
// over names it does not know without an error.
const std::vector<platform::CommandLineFlag>& PublishFlags::flags() {
  static const std::vector<platform::CommandLineFlag> kFlags{
      {"--from"},
      {"--title"},
      {"--artist"},
      {"--album"},
      {.name = "--playing", .takesValue = false},
      {.name = "--paused", .takesValue = false},
      {"--elapsed"},
      {"--duration"},
      {"--updated-at"},
      {.name = "--starred", .takesValue = false},
      {.name = "--unstarred", .takesValue = false},
      {"--badge"},
      {.name = "--no-badge", .takesValue = false},
      {"--up-next"}};
  return kFlags;
}

// When a flag with a value is repeated the last one wins, except --up-next, which adds a track
// each time.
void PublishFlags::take(const std::string& flag, const std::string& value) {
  if (flag == "--from") {
    from = value;
  } else if (flag == "--title") {
    title = value;
  } else if (flag == "--artist") {
    artist = value;
  } else if (flag == "--album") {
    album = value;
  } else if (flag == "--playing" || flag == "--paused") {
    setSwitch(isPlaying, flag == "--playing", "--playing", "--paused");
  } else if (flag == "--elapsed") {
    elapsed = seconds(flag, value);
  } else if (flag == "--duration") {
    duration = seconds(flag, value);
  } else if (flag == "--updated-at") {
    updatedAt = moment(flag, value);
  } else if (flag == "--starred" || flag == "--unstarred") {
    setSwitch(isStarred, flag == "--starred", "--starred", "--unstarred");
  } else if (flag == "--badge") {
    // The outer optional tells whether a badge flag was given, the inner one whether there is a
    // badge. Set outside and empty inside means that --no-badge came earlier.
    if (formatBadge && !*formatBadge) throw UsageError("--badge and --no-badge exclude each other");
    formatBadge = value;
  } else if (flag == "--no-badge") {
    if (formatBadge && *formatBadge) throw UsageError("--badge and --no-badge exclude each other");
    // Assigning std::nullopt would empty the outer optional and read as "not given", so the base
    // record's badge would come back.
    formatBadge = std::optional<std::string>();
  } else if (flag == "--up-next") {
    // The first --up-next starts a new list, so the flags replace the base's upcoming tracks and
    // do not extend them.
    if (!upcomingTracks) upcomingTracks.emplace();
    upcomingTracks->push_back(upcomingTrack(value));
  }
}

NowPlayingWidgetSnapshot PublishFlags::snapshot(
    const std::optional<NowPlayingWidgetSnapshot>& base) const {
  // Only presence is tested, so an empty --title is accepted. These checks come first because the
  // fallbacks below would otherwise fill in an empty text.
  if (!base && !title) throw UsageError("--title is required unless --from gives a record");
  if (!base && !artist) throw UsageError("--artist is required unless --from gives a record");
  // A player publishes when a track starts, so a new record plays by default.
  return NowPlayingWidgetSnapshot(
      title.value_or(base ? base->title() : ""), artist.value_or(base ? base->artist() : ""),
      album.value_or(base ? base->album() : ""),
      isPlaying.value_or(base ? base->isPlaying() : true),
      elapsed.value_or(base ? base->elapsed() : 0), duration.value_or(base ? base->duration() : 0),
      updatedAt.value_or(platform::Date::now()), isStarred.value_or(base && base->isStarred()),
      upcomingTracks.value_or(base ? base->upcomingTracks() : std::vector<UpcomingTrackSnapshot>{}),
      formatBadge.value_or(base ? base->formatBadge() : std::nullopt));
}

}  // namespace melodrift
