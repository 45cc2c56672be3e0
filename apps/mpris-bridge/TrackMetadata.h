#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace melodrift {

// What the bridge takes from a player's MPRIS metadata.
struct TrackMetadata {
  std::string trackId;               // mpris:trackid
  std::string title;                 // xesam:title
  std::vector<std::string> artists;  // xesam:artist
  std::string album;                 // xesam:album
  double lengthSeconds = 0;          // mpris:length, in microseconds on the bus
  std::string artUrl;                // mpris:artUrl
  std::string url;                   // xesam:url

  // True when the player names no track at all (nothing loaded).
  bool isEmpty() const { return trackId.empty() && title.empty() && url.empty(); }
  // The artists joined with ", ".
  std::string artist() const;
  bool operator==(const TrackMetadata&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TrackMetadata& track);

// No widget shows more of a text than this; longer ones are cut at a character
// boundary, so a player cannot fill the shared store.
inline constexpr std::size_t kMaxTextBytes = 1024;

// Reads an a{sv} metadata dictionary. Whatever is missing stays empty; a value
// of the wrong type is skipped, except an artist given as one string and a
// length of any integer type. Each oddity adds one line to `problems`.
TrackMetadata readTrackMetadata(GVariant* metadata, std::vector<std::string>& problems);

// A time in microseconds of any integer type, as players send mpris:length
// and Position; nothing for another type.
std::optional<double> microsecondsOf(GVariant* value);

// `text` cut to at most `maxBytes` without splitting a UTF-8 character.
std::string truncatedText(std::string text, std::size_t maxBytes);

}  // namespace melodrift
