/*
 * Prints a track with its strings quoted, so commas or quotes inside a title stay distinguishable.
 */
#include "shared/UpcomingTrackSnapshot.h"

#include <iomanip>

namespace melodrift {

std::ostream& operator<<(std::ostream& out, const UpcomingTrackSnapshot& track) {
  return out << "UpcomingTrackSnapshot(title: " << std::quoted(track.title())
             << ", artist: " << std::quoted(track.artist()) << ")";
}

}  // namespace melodrift
