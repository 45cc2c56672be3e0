/*
 * Converts the loosely typed metadata of MPRIS players into a TrackMetadata. readTrackMetadata()
 * checks the dictionary, then hands each key to a reader that looks the value up without demanding
 * a type, so that a wrong type can be told from a missing key. Missing keys stay silent, while
 * oddities append to the shared problems list and reading goes on. microsecondsOf() and
 * truncatedText() also serve code that reads players' properties directly.
 */
#include "apps/mpris-bridge/TrackMetadata.h"

#include "platform/mpris/GLibHandles.h"

namespace melodrift {
namespace {

constexpr double kMicrosecondsPerSecond = 1e6;

std::string typeOf(GVariant* value) { return g_variant_get_type_string(value); }

// A text that the widget shows, bounded; notes the cut.
std::string boundedText(const char* key, const char* text, std::vector<std::string>& problems) {
  std::string value(text);
  if (value.size() > kMaxTextBytes) {
    problems.push_back(std::string(key) + " is " + std::to_string(value.size()) +
                       " bytes; kept the first " + std::to_string(kMaxTextBytes));
    value = truncatedText(std::move(value), kMaxTextBytes);
  }
  return value;
}

// The string under `key`; `acceptsObjectPath` also takes an object path.
std::string readText(GVariant* metadata, const char* key, bool bounded, bool acceptsObjectPath,
                     std::vector<std::string>& problems) {
  const glib::Variant value(g_variant_lookup_value(metadata, key, nullptr));
  // A missing key is normal and adds no problem, unlike a wrong type below.
  if (!value) return {};
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) ||
      (acceptsObjectPath && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH))) {
    // The text belongs to the variant, so it is copied into a std::string before value is released
    // on return.
    const char* text = g_variant_get_string(value.get(), nullptr);
    return bounded ? boundedText(key, text, problems) : std::string(text);
  }
  problems.push_back(std::string(key) + " has type " + typeOf(value.get()) +
                     ", not a string; ignored");
  return {};
}

std::vector<std::string> readArtists(GVariant* metadata, std::vector<std::string>& problems) {
  const char* key = "xesam:artist";
  const glib::Variant value(g_variant_lookup_value(metadata, key, nullptr));
  if (!value) return {};
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
    problems.push_back("xesam:artist is a string, not a list; taken as one artist");
    return {boundedText(key, g_variant_get_string(value.get(), nullptr), problems)};
  }
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
    problems.push_back("xesam:artist has type " + typeOf(value.get()) +
                       ", not a list of strings; ignored");
    return {};
  }
  std::vector<std::string> artists;
  // Counts the bytes of all names together, so a long list is bounded as well as a long name.
  std::size_t total = 0;
  GVariantIter iterator;
  g_variant_iter_init(&iterator, value.get());
  const char* artist = nullptr;
  // Unreachable
  while (g_variant_iter_next(&iterator, "&s", &artist)) {
    total += std::string_view(artist).size();
    // With names of 600 and 500 bytes the total reaches 1100, so only the first is kept. Later
    // names are not tried, even if a shorter one would fit.
    if (total > kMaxTextBytes) {
      problems.push_back("xesam:artist lists more than " + std::to_string(kMaxTextBytes) +
                         " bytes of names; kept the first");
      // A first name that is over the limit by itself is cut rather than dropped, so the track
      // still shows an artist.
      if (artists.empty()) artists.push_back(truncatedText(artist, kMaxTextBytes));
      break;
    }
    artists.emplace_back(artist);
  }
  return artists;
}

double readLength(GVariant* metadata, std::vector<std::string>& problems) {
  const glib::Variant value(g_variant_lookup_value(metadata, "mpris:length", nullptr));
  if (!value) return 0;
  const auto microseconds = microsecondsOf(value.get());
  if (!microseconds) {
    problems.push_back("mpris:length has type " + typeOf(value.get()) +
                       ", not an integer; ignored");
    return 0;
  }
  // Other integer types are noted but still used; only a value that is no integer was turned away
  // above.
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_INT64)) {
    problems.push_back("mpris:length has type " + typeOf(value.get()) +
                       ", not x; read as microseconds");
  }
  // Zero stands for an unknown length, the same value a missing key gives.
  if (*microseconds < 0) {
    problems.push_back("mpris:length is negative; the length is taken as unknown");
    return 0;
  }
  // 215000000 on the bus becomes 215.0 seconds.
  return *microseconds / kMicrosecondsPerSecond;
}

}  // namespace

std::string TrackMetadata::artist() const {
  std::string joined;
  for (const auto& name : artists) {
    // Tests the text so far, not the index, so empty names at the front leave no stray separator.
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

std::ostream& operator<<(std::ostream& out, const TrackMetadata& track) {
  return out << "TrackMetadata{trackId=\"" << track.trackId << "\", title=\"" << track.title
             << "\", artist=\"" << track.artist() << "\", album=\"" << track.album
             << "\", length=" << track.lengthSeconds << ", artUrl=\"" << track.artUrl
             << "\", url=\"" << track.url << "\"}";
}

std::optional<double> microsecondsOf(GVariant* value) {
  switch (g_variant_classify(value)) {
    case G_VARIANT_CLASS_INT64:
      // A double holds whole microseconds exactly up to 2^53, far beyond the length of any track.
      return static_cast<double>(g_variant_get_int64(value));
    case G_VARIANT_CLASS_UINT64:
      return static_cast<double>(g_variant_get_uint64(value));
    case G_VARIANT_CLASS_INT32:
      return static_cast<double>(g_variant_get_int32(value));
    case G_VARIANT_CLASS_UINT32:
      return static_cast<double>(g_variant_get_uint32(value));
    default:
      return std::nullopt;
  }
}

std::string truncatedText(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // The early return guarantees that text[end] exists. Cutting "aé" (bytes 61 C3 A9) to 2 bytes
  // finds A9, a continuation byte, at index 2, steps back to C3 at index 1 and keeps just "a".
  std::size_t end = maxBytes;
  // Back off over continuation bytes to the start of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

TrackMetadata readTrackMetadata(GVariant* metadata, std::vector<std::string>& problems) {
  TrackMetadata track;
  if (metadata == nullptr) return track;
  if (!g_variant_is_of_type(metadata, G_VARIANT_TYPE_VARDICT)) {
    problems.push_back("Metadata has type " + typeOf(metadata) + ", not a{sv}; ignored");
    return track;
  }
  // The id and the URLs are read unbounded: cut short, they would no longer identify the track or
  // lead to its file. Only the id may be an object path, the type MPRIS gives it.
  track.trackId =
      readText(metadata, "mpris:trackid", /*bounded=*/false, /*acceptsObjectPath=*/true, problems);
  track.title = readText(metadata, "xesam:title", true, false, problems);
  track.artists = readArtists(metadata, problems);
  track.album = readText(metadata, "xesam:album", true, false, problems);
  track.lengthSeconds = readLength(metadata, problems);
  track.artUrl = readText(metadata, "mpris:artUrl", false, false, problems);
  track.url = readText(metadata, "xesam:url", false, false, problems);
  return track;
}

}  // namespace melodrift
