/*
 * Holds one player state as a value: the constructor takes in every field, and afterwards the
 * accessors only read. There are no setters, so a changed state means a new snapshot or an
 * assignment over the whole object. Encoding, printing and the tests all read it through these
 * accessors.
 */
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "shared/UpcomingTrackSnapshot.h"

namespace melodrift {

// The player state the host application publishes for the widget.
class NowPlayingWidgetSnapshot {
 public:
  // Stores the numbers as given, with no range check, so an elapsed beyond the duration is kept.
  // The three leading strings share a type: swapping two of them still compiles.
  NowPlayingWidgetSnapshot(std::string title, std::string artist, std::string album, bool isPlaying,
                           double elapsed, double duration, platform::Date updatedAt,
                           bool isStarred, std::vector<UpcomingTrackSnapshot> upcomingTracks,
                           std::optional<std::string> formatBadge)
      : title_(std::move(title)),
        artist_(std::move(artist)),
        album_(std::move(album)),
        isPlaying_(isPlaying),
        elapsed_(elapsed),
        duration_(duration),
        updatedAt_(updatedAt),
        isStarred_(isStarred),
        upcomingTracks_(std::move(upcomingTracks)),
        formatBadge_(std::move(formatBadge)) {}

  // The fallback state "Nothing Playing" / "Open Melodrift": made once per
  // process on first use (thread-safe), so its updatedAt never moves.
  static const NowPlayingWidgetSnapshot& empty();

  const std::string& title() const { return title_; }
  const std::string& artist() const { return artist_; }
  const std::string& album() const { return album_; }
  bool isPlaying() const { return isPlaying_; }
  double elapsed() const { return elapsed_; }
  double duration() const { return duration_; }
  platform::Date updatedAt() const { return updatedAt_; }
  bool isStarred() const { return isStarred_; }
  // Refers into the snapshot, so it must not outlive it; copy the queue to keep it longer.
  const std::vector<UpcomingTrackSnapshot>& upcomingTracks() const { return upcomingTracks_; }
  const std::optional<std::string>& formatBadge() const { return formatBadge_; }

  // Compares updatedAt too, so the same track state taken at two different times is unequal.
  bool operator==(const NowPlayingWidgetSnapshot&) const = default;

 private:
  std::string title_;
  std::string artist_;
  std::string album_;
  bool isPlaying_;
  double elapsed_;
  double duration_;
  platform::Date updatedAt_;
  bool isStarred_;
  std::vector<UpcomingTrackSnapshot> upcomingTracks_;
  std::optional<std::string> formatBadge_;
};

std::ostream& operator<<(std::ostream& out, const NowPlayingWidgetSnapshot& snapshot);

}  // namespace melodrift
