/*
 * Feeds the played fraction to a gauge running from 0 to 1, with a waveform symbol while playing
 * and a note otherwise.
 */
#include "extension/views/CircularAccessoryView.h"

#include "extension/views/PlaybackProgress.h"

namespace melodrift {

using namespace platform;

View CircularAccessoryView::body() const {
  const NowPlayingWidgetSnapshot& snapshot = entry.snapshot();
  return Gauge(playedFraction(snapshot), 0.0, 1.0,
               Image::system(snapshot.isPlaying() ? "waveform" : "music.note"))
      .gaugeStyle(AccessoryCircularCapacityGaugeStyle{});
}

}  // namespace melodrift
