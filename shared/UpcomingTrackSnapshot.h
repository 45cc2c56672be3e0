#pragma once

#include <ostream>
#include <string>

namespace melodrift {

// One queued track, as the host application publishes it.
class UpcomingTrackSnapshot {
 public:
  UpcomingTrackSnapshot(std::string title, std::string artist)
      : title_(std::move(title)), artist_(std::move(artist)) {}

  const std::string& title() const { return title_; }
  const std::string& artist() const { return artist_; }
  // Derived, never stored: title, "-", artist. Not unique by design.
  std::string id() const { return title_ + "-" + artist_; }

  bool operator==(const UpcomingTrackSnapshot&) const = default;

 private:
  std::string title_;
  std::string artist_;
};

std::ostream& operator<<(std::ostream& out, const UpcomingTrackSnapshot& track);

}  // namespace melodrift
