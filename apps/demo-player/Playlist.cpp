/*
 * Turns a playlist file into a list of tracks, or throws with a message meant for the user.
 * loadPlaylist reads the whole file and passes the text to parsePlaylist, then puts the path in
 * front of whatever parsePlaylist complains about. One bad track rejects the whole playlist.
 */
#include "apps/demo-player/Playlist.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace melodrift {
namespace {

// A missing key and a value that is not text give the same error; an empty text passes. The index
// counts from 0 and the message from 1, so index 0 is reported as "track 1".
std::string requiredString(const nlohmann::json& track, const char* key, std::size_t index) {
  const auto it = track.find(key);
  if (it == track.end() || !it->is_string()) {
    throw std::runtime_error("track " + std::to_string(index + 1) + " needs a text \"" + key +
                             "\"");
  }
  return it->get<std::string>();
}

}  // namespace

std::vector<PlaylistTrack> parsePlaylist(const std::string& text, const std::string& folder) {
  // With exceptions off, broken JSON comes back as a discarded value and shares the error below
  // with JSON of the wrong shape.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("tracks") ||
      !json["tracks"].is_array()) {
    throw std::runtime_error("a playlist is a JSON object with a list \"tracks\"");
  }
  std::vector<PlaylistTrack> tracks;
  for (std::size_t i = 0; i < json["tracks"].size(); ++i) {
    const auto& track = json["tracks"][i];
    if (!track.is_object())
      throw std::runtime_error("track " + std::to_string(i + 1) + " is not an object");
    const auto duration = track.find("duration");
    // The order of the tests matters: the value is read as a double only once it is known to be a
    // number. Zero is refused as well.
    if (duration == track.end() || !duration->is_number() ||
        !std::isfinite(duration->get<double>()) || duration->get<double>() <= 0) {
      throw std::runtime_error("track " + std::to_string(i + 1) + " needs a positive \"duration\"");
    }
    PlaylistTrack entry{requiredString(track, "title", i),
                        requiredString(track, "artist", i),
                        track.contains("album") ? requiredString(track, "album", i) : std::string(),
                        duration->get<double>(),
                        std::nullopt,
                        std::nullopt};
    if (track.contains("formatBadge")) entry.formatBadge = requiredString(track, "formatBadge", i);
    // With folder "/music", "art/a.jpg" becomes "/music/art/a.jpg", while an absolute cover path
    // replaces the folder. Whether the file exists is not checked here.
    if (track.contains("cover")) {
      entry.coverPath =
          (std::filesystem::path(folder) / requiredString(track, "cover", i)).string();
    }
    tracks.push_back(std::move(entry));
  }
  // The player has a current track from its start, so an empty list must not get through.
  if (tracks.empty()) throw std::runtime_error("the playlist has no tracks");
  return tracks;
}

std::vector<PlaylistTrack> loadPlaylist(const std::string& path) {
  // Cleared so that an error left by an earlier call is not reported as the reason; if opening
  // sets none, EIO stands in.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  // A folder opens as a stream but reads as nothing: said as such, not as a playlist without
  // tracks.
  std::error_code ignored;
  if (!in || std::filesystem::is_directory(path, ignored)) {
    throw std::runtime_error("cannot read the playlist " + path + ": " +
                             std::strerror(in           ? EISDIR
                                           : errno != 0 ? errno
                                                        : EIO));
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    // For a bare file name the parent is empty, so covers are then relative to the working
    // directory.
    return parsePlaylist(text.str(), std::filesystem::path(path).parent_path().string());
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path + " is not a playlist: " + error.what());
  }
}

std::ostream& operator<<(std::ostream& out, const PlaylistTrack& track) {
  return out << track.title << " / " << track.artist << " (" << track.durationSeconds << " s)";
}

}  // namespace melodrift
