/*
 * Keeps the playback state of a playlist without a timer: a position is stored with the moment it
 * was taken, and the caller's `now` yields the rest. queue_ holds indexes into tracks_ in playing
 * order, and position_ points into queue_. Changes either settle() the running position or start a
 * track afresh. Tracks that run out are passed only when advance() is called; until then elapsed()
 * stays at the track's end.
 */
#include "apps/demo-player/PlayerEngine.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "shared/NowPlayingWidgetStoreWrites.h"

namespace melodrift {
namespace {

// Past this far into a track, "previous" starts it again, as players do.
constexpr double kRestartInsteadOfPreviousSeconds = 3.0;

// Other methods lean on this floor: std::clamp in elapsed() may not get an upper bound below 0,
// and advance() divides by the summed lengths.
std::vector<PlaylistTrack> withDurationFloor(std::vector<PlaylistTrack> tracks) {
  for (PlaylistTrack& track : tracks) {
    track.durationSeconds = std::max(track.durationSeconds, PlayerEngine::kShortestTrackSeconds);
  }
  return tracks;
}

}  // namespace

PlayerEngine::PlayerEngine(std::vector<PlaylistTrack> tracks, platform::Date now,
                           std::uint32_t shuffleSeed)
    : tracks_(withDurationFloor(std::move(tracks))), positionTakenAt_(now), random_(shuffleSeed) {
  // currentTrack() and the modulo in skipNext() need at least one entry in the queue.
  if (tracks_.empty()) throw std::invalid_argument("a player needs at least one track");
  queue_.resize(tracks_.size());
  std::iota(queue_.begin(), queue_.end(), std::size_t{0});
}

// A position of 40 s taken 5 s ago reads 45 while playing and 40 while paused. The clamp covers a
// clock set back and a track that has already run out.
double PlayerEngine::elapsed(platform::Date now) const {
  const double played = isPlaying_ ? now.timeIntervalSince(positionTakenAt_) : 0.0;
  return std::clamp(elapsedAtPositionTaken_ + played, 0.0, currentTrack().durationSeconds);
}

// Has to run before isPlaying_, queue_ or position_ changes, because elapsed() reads all three.
void PlayerEngine::settle(platform::Date now) {
  elapsedAtPositionTaken_ = elapsed(now);
  positionTakenAt_ = now;
}

void PlayerEngine::startTrackAt(std::size_t position, platform::Date now) {
  position_ = position;
  elapsedAtPositionTaken_ = 0;
  positionTakenAt_ = now;
}

void PlayerEngine::togglePlayback(platform::Date now) {
  // Without this, time spent paused would count as played: paused at 30 s for a minute, the track
  // would resume at 90 s.
  settle(now);
  isPlaying_ = !isPlaying_;
}

void PlayerEngine::skipNext(platform::Date now) {
  // After the last track the queue starts over, so the demo keeps playing.
  startTrackAt((position_ + 1) % queue_.size(), now);
}

void PlayerEngine::skipPrevious(platform::Date now) {
  // Exactly 3 s still goes back a track. The first track restarts, as "previous" does not wrap to
  // the end of the queue.
  if (elapsed(now) > kRestartInsteadOfPreviousSeconds || position_ == 0) {
    startTrackAt(position_, now);
  } else {
    startTrackAt(position_ - 1, now);
  }
}

void PlayerEngine::toggleShuffle(platform::Date now) {
  settle(now);
  // Taken before the queue is rebuilt, since position_ means nothing in the new order.
  const std::size_t current = queue_[position_];
  shuffled_ = !shuffled_;
  if (shuffled_) {
    // The current track keeps playing; the rest of the playlist follows in a new order.
    std::vector<std::size_t> rest;
    for (std::size_t index = 0; index < tracks_.size(); ++index) {
      if (index != current) rest.push_back(index);
    }
    const std::vector<std::size_t> before = rest;
    std::shuffle(rest.begin(), rest.end(), random_);
    // A shuffle can return the old order; moving the first entry to the end then makes the change
    // visible. A single remaining track has no other order.
    if (rest == before && rest.size() > 1) std::rotate(rest.begin(), rest.begin() + 1, rest.end());
    queue_.assign(1, current);
    queue_.insert(queue_.end(), rest.begin(), rest.end());
    position_ = 0;
  } else {
    std::iota(queue_.begin(), queue_.end(), std::size_t{0});
    // In playlist order a track's place equals its index, so the current track plays on with its
    // real neighbours around it.
    position_ = current;
  }
}

void PlayerEngine::toggleStarCurrentTrack(platform::Date now) {
  settle(now);
  const std::size_t current = queue_[position_];
  // erase() returns 0 if the track was not starred, and only then is it added. Stars go by
  // playlist index and so survive shuffling.
  if (!starred_.erase(current)) starred_.insert(current);
}

bool PlayerEngine::advance(platform::Date now) {
  if (!isPlaying_) return false;
  // Time played past the track's end: taken at 190 s of a 200 s track 15 s ago, it is 5, and the
  // next track is already 5 s in. Exactly 0 also moves on.
  double overshoot = elapsedAtPositionTaken_ + now.timeIntervalSince(positionTakenAt_) -
                     currentTrack().durationSeconds;
  if (overshoot < 0) return false;
  // Whole rounds of the queue end where they began: after a long sleep only
  // the last round is walked.
  double round = 0;
  for (const PlaylistTrack& track : tracks_) round += track.durationSeconds;
  bool walkedOnce = false;
  do {
    // The next track began when this one ended.
    startTrackAt((position_ + 1) % queue_.size(), now.addingTimeInterval(-overshoot));
    // With a round of 250 s, an overshoot of 620 becomes 120. The remainder is below one round, so
    // this is needed only once.
    if (!walkedOnce && overshoot >= round) {
      overshoot = std::fmod(overshoot, round);
      positionTakenAt_ = now.addingTimeInterval(-overshoot);
    }
    walkedOnce = true;
    overshoot -= currentTrack().durationSeconds;
  } while (overshoot >= 0);
  return true;
}

// An unknown name returns false and changes nothing.
bool PlayerEngine::perform(std::string_view intentTypeName, platform::Date now) {
  if (intentTypeName == "TogglePlaybackIntent") {
    togglePlayback(now);
  } else if (intentTypeName == "SkipNextIntent") {
    skipNext(now);
  } else if (intentTypeName == "SkipPreviousIntent") {
    skipPrevious(now);
  } else if (intentTypeName == "ToggleShuffleIntent") {
    toggleShuffle(now);
  } else if (intentTypeName == "ToggleStarCurrentTrackIntent") {
    toggleStarCurrentTrack(now);
  } else {
    return false;
  }
  return true;
}

const PlaylistTrack& PlayerEngine::currentTrack() const { return tracks_[queue_[position_]]; }

NowPlayingWidgetSnapshot PlayerEngine::snapshot(platform::Date now) const {
  std::vector<UpcomingTrackSnapshot> upcoming;
  // The list stops at the end of the queue even though playback wraps, so the last track has
  // nothing upcoming.
  const std::size_t end = std::min(
      queue_.size(), position_ + 1 + NowPlayingWidgetStoreWrites::kPublishedUpcomingTracks);
  for (std::size_t i = position_ + 1; i < end; ++i) {
    upcoming.emplace_back(tracks_[queue_[i]].title, tracks_[queue_[i]].artist);
  }
  const PlaylistTrack& track = currentTrack();
  // The position and its timestamp come from the same `now`, so a reader can work out later
  // positions from the pair.
  return NowPlayingWidgetSnapshot(track.title, track.artist, track.album, isPlaying_, elapsed(now),
                                  track.durationSeconds, now, starred_.count(queue_[position_]) > 0,
                                  std::move(upcoming), track.formatBadge);
}

}  // namespace melodrift
