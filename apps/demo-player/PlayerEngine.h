#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "apps/demo-player/Playlist.h"
#include "platform/foundation/Date.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// The demo player's state on a simulated clock: a queue over a playlist,
// the position within the current track, shuffle and stars. Every operation
// takes the moment it happens; nothing here reads a clock or publishes.
class PlayerEngine {
 public:
  // Shorter tracks play for this long, so the clock never outruns the queue.
  static constexpr double kShortestTrackSeconds = 0.5;

  PlayerEngine(std::vector<PlaylistTrack> tracks, platform::Date now, std::uint32_t shuffleSeed);

  void togglePlayback(platform::Date now);
  void skipNext(platform::Date now);
  void skipPrevious(platform::Date now);
  void toggleShuffle(platform::Date now);
  void toggleStarCurrentTrack(platform::Date now);
  // Moves on to the next track when the current one has played out; true
  // when the track changed.
  bool advance(platform::Date now);
  // Acts on an intent by its type name; false for a name it does not know.
  bool perform(std::string_view intentTypeName, platform::Date now);

  // The state to publish at `now`: the current track, the tracks after it in
  // queue order (at most NowPlayingWidgetStoreWrites::kPublishedUpcomingTracks),
  // and the position taken at `now`.
  NowPlayingWidgetSnapshot snapshot(platform::Date now) const;
  const PlaylistTrack& currentTrack() const;
  // The playlist, in its own order; queue() holds indices into it.
  const std::vector<PlaylistTrack>& tracks() const { return tracks_; }
  bool isPlaying() const { return isPlaying_; }
  bool isShuffled() const { return shuffled_; }
  double elapsed(platform::Date now) const;
  // The queue as playlist indices, the current track at `position()`.
  const std::vector<std::size_t>& queue() const { return queue_; }
  std::size_t position() const { return position_; }

 private:
  void startTrackAt(std::size_t position, platform::Date now);
  void settle(platform::Date now);

  std::vector<PlaylistTrack> tracks_;
  std::vector<std::size_t> queue_;
  std::size_t position_ = 0;
  bool isPlaying_ = true;
  bool shuffled_ = false;
  // The position in the track at `positionTakenAt_`.
  double elapsedAtPositionTaken_ = 0;
  platform::Date positionTakenAt_;
  std::set<std::size_t> starred_;
  std::mt19937 random_;
};

}  // namespace melodrift
