#include "extension/views/StarButton.h"

#include "extension/actions/PlaybackIntents.h"

namespace melodrift {

using namespace platform;

View starButton(const NowPlayingWidgetSnapshot& snapshot, const Font& font) {
  const bool starred = snapshot.isStarred();
  // The label's own colour wins over the foreground style of the row around it.
  return Button(ToggleStarCurrentTrackIntent{},
                Image::system(starred ? "star.fill" : "star")
                    .font(font)
                    .foregroundStyle(starred ? Color::yellow() : Color::secondary()));
}

}  // namespace melodrift
