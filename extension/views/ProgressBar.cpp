/*
 * Adds the accent tint to the shared playback progress view, clock-driven or static alike.
 */
#include "extension/views/ProgressBar.h"

#include "extension/views/PlaybackProgress.h"

namespace melodrift {

platform::View progressBar(const NowPlayingWidgetSnapshot& snapshot) {
  return playbackProgressView(snapshot).tint(platform::Color::accentColor());
}

}  // namespace melodrift
