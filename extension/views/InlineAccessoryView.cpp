#include "extension/views/InlineAccessoryView.h"

namespace melodrift {

using namespace platform;

View InlineAccessoryView::body() const {
  const NowPlayingWidgetSnapshot& snapshot = entry.snapshot();
  // The snapshot's strings are interpolated arguments, never part of the key.
  return Label(
      LocalizedStringKey::interpolated({"", " \u2022 ", ""}, {snapshot.title(), snapshot.artist()}),
      snapshot.isPlaying() ? "waveform" : "music.note");
}

}  // namespace melodrift
