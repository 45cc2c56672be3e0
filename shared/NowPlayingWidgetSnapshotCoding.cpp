/*
 * Maps a snapshot to and from keyed containers, with one helper pair for the nested tracks.
 * Encoding and decoding name the same keys by hand, so a key or field changed on one side must
 * change on the other. Decoding builds the snapshot only from values that were read successfully;
 * an error in any of them leaves through the exception.
 */
#include "shared/NowPlayingWidgetSnapshotCoding.h"

#include <utility>
#include <vector>

namespace melodrift {
namespace {

UpcomingTrackSnapshot decodeTrack(const platform::KeyedDecodingContainer& container) {
  // The track's id is not read, as it is derived from these two.
  return UpcomingTrackSnapshot(container.decodeString("title"), container.decodeString("artist"));
}

platform::KeyedEncodingContainer encodeTrack(const UpcomingTrackSnapshot& track) {
  platform::KeyedEncodingContainer container;
  container.encode("title", track.title());
  container.encode("artist", track.artist());
  return container;
}

}  // namespace

void encodeNowPlayingWidgetSnapshot(const NowPlayingWidgetSnapshot& snapshot,
                                    platform::KeyedEncodingContainer& container) {
  container.encode("title", snapshot.title());
  container.encode("artist", snapshot.artist());
  container.encode("album", snapshot.album());
  container.encode("isPlaying", snapshot.isPlaying());
  container.encode("elapsed", snapshot.elapsed());
  container.encode("duration", snapshot.duration());
  container.encode("updatedAt", snapshot.updatedAt());
  container.encode("isStarred", snapshot.isStarred());
  std::vector<platform::KeyedEncodingContainer> tracks;
  tracks.reserve(snapshot.upcomingTracks().size());
  for (const auto& track : snapshot.upcomingTracks()) tracks.push_back(encodeTrack(track));
  // An empty queue is passed on as well, because decoding requires this key.
  container.encodeObjects("upcomingTracks", std::move(tracks));
  container.encodeIfPresent("formatBadge", snapshot.formatBadge());
}

NowPlayingWidgetSnapshot decodeNowPlayingWidgetSnapshot(
    const platform::KeyedDecodingContainer& container) {
  // Tracks are decoded before the other fields, so a bad track is reported ahead of a bad title.
  const auto trackContainers = container.decodeObjects("upcomingTracks");
  std::vector<UpcomingTrackSnapshot> tracks;
  tracks.reserve(trackContainers.size());
  for (const auto& track : trackContainers) {
    tracks.push_back(decodeTrack(track));
  }
  // The order in which these arguments are evaluated is unspecified, so with several bad fields
  // the one reported can vary.
  return NowPlayingWidgetSnapshot(
      container.decodeString("title"), container.decodeString("artist"),
      container.decodeString("album"), container.decodeBool("isPlaying"),
      container.decodeDouble("elapsed"), container.decodeDouble("duration"),
      container.decodeDate("updatedAt"), container.decodeBool("isStarred"), std::move(tracks),
      container.decodeStringIfPresent("formatBadge"));
}

}  // namespace melodrift
