/*
 * Picks the source of a track's cover and gives the choice a key to compare. It tries the audio
 * file the player's process has open, then the audio file the track's URL names, then the artwork
 * URL. The key mixes the kind, the URL text and the identity of a local file, so a rewritten file
 * gets a new key although its URL stays the same.
 */
#include "apps/mpris-bridge/CoverChoice.h"

#include <functional>
#include <optional>

#include "apps/mpris-bridge/ArtworkReader.h"
#include "apps/mpris-bridge/FileIdentity.h"
#include "apps/mpris-bridge/OpenAudioFile.h"
#include "platform/foundation/OpenedFile.h"

namespace melodrift {
namespace {

std::size_t combined(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// The identity of the local file a URL names; nothing for any other URL.
std::optional<FileIdentity> identityOfFileAt(const std::string& url) {
  std::string problem;
  const auto path = localPathOf(url, problem);
  if (!path) return std::nullopt;
  const auto opened = platform::OpenedFile::open(*path, /*refusesLinksOnTheWay=*/true);
  if (!opened.problem.empty()) return std::nullopt;
  return FileIdentity::of(opened.info);
}

std::size_t keyOf(CoverChoice::Kind kind, const std::string& url) {
  std::size_t key = combined(std::hash<std::string>()(url), static_cast<std::size_t>(kind));
  // When the URL names no local file, or the file does not open, the kind and the URL text make
  // the key by themselves.
  if (const auto identity = identityOfFileAt(url)) {
    key = combined(key, identity->device);
    key = combined(key, identity->inode);
    key = combined(key, static_cast<std::size_t>(identity->size));
    key = combined(key, static_cast<std::size_t>(identity->modifiedNanoseconds));
  }
  // 0 stays the key of no cover.
  return key == 0 ? 1 : key;
}

}  // namespace

CoverChoice chooseCover(const TrackMetadata& track, std::optional<pid_t> playerProcess) {
  if (track.artUrl.empty() && track.url.empty() && playerProcess) {
    if (const auto path = audioFileOpenedBy(*playerProcess, track.title)) {
      const std::string url = "file://" + *path;
      return {CoverChoice::Kind::embedded, *path, keyOf(CoverChoice::Kind::embedded, url)};
    }
  }
  const bool namesTheAudioFile = track.artUrl.empty() || track.artUrl == track.url;
  // If both URLs are the same https address, this branch is skipped and that address becomes the
  // cover's source below.
  if (namesTheAudioFile && hasScheme(track.url, "file")) {
    std::string problem;
    if (const auto path = localPathOf(track.url, problem)) {
      return {CoverChoice::Kind::embedded, *path, keyOf(CoverChoice::Kind::embedded, track.url)};
    }
  }
  if (track.artUrl.empty()) return {};
  return {CoverChoice::Kind::address, track.artUrl,
          keyOf(CoverChoice::Kind::address, track.artUrl)};
}

}  // namespace melodrift
