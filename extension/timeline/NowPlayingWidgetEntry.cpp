/*
 * Writes an entry as one line of text, with the artwork's own output or the word "absent".
 */
#include "extension/timeline/NowPlayingWidgetEntry.h"

namespace melodrift {

std::ostream& operator<<(std::ostream& out, const NowPlayingWidgetEntry& entry) {
  out << "NowPlayingWidgetEntry{date: " << entry.date() << ", snapshot: " << entry.snapshot()
      << ", artworkData: ";
  if (entry.artworkData()) {
    out << *entry.artworkData();
  } else {
    out << "absent";
  }
  return out << "}";
}

}  // namespace melodrift
