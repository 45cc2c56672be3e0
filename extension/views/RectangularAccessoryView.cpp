/*
 * Stacks a heading, the artist and the shared progress view into a compact tree, without the
 * widget chrome that the small and medium views add.
 */
#include "extension/views/RectangularAccessoryView.h"

#include "extension/views/PlaybackProgress.h"

namespace melodrift {

using namespace platform;

View RectangularAccessoryView::body() const {
  const NowPlayingWidgetSnapshot& snapshot = entry.snapshot();
  // The symbol here shows the state, not the action of a button: the waveform means playing, the
  // pause sign means not playing.
  View heading = HStack(
      {.alignment = VerticalAlignment::center, .spacing = 4},
      {Image::system(snapshot.isPlaying() ? "waveform" : "pause.fill").font(Font::caption2()),
       Text(snapshot.title()).font(Font::headline()).lineLimit(1)});
  // Unlike the home-screen bar, this one carries no tint.
  return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                {heading,
                 Text(snapshot.artist())
                     .font(Font::caption2())
                     .foregroundStyle(HierarchicalShapeStyle::secondary)
                     .lineLimit(1),
                 playbackProgressView(snapshot)});
}

}  // namespace melodrift
