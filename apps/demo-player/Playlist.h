#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace melodrift {

// One track of a playlist file.
struct PlaylistTrack {
  std::string title;
  std::string artist;
  std::string album;
  double durationSeconds;
  std::optional<std::string> formatBadge;
  // The cover file, resolved against the playlist's folder; absent when the track has none.
  std::optional<std::string> coverPath;
  bool operator==(const PlaylistTrack&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PlaylistTrack& track);

// Reads a playlist: {"tracks": [{"title", "artist", "album", "duration",
// "formatBadge"?, "cover"?}]}; throws std::runtime_error naming the file and what is wrong.
std::vector<PlaylistTrack> loadPlaylist(const std::string& path);
// The same from JSON text, with covers resolved against `folder`.
std::vector<PlaylistTrack> parsePlaylist(const std::string& text, const std::string& folder);

}  // namespace melodrift
