/*
 * Builds the small widget as two layers: a background made from the artwork or a plain gradient,
 * and over it a column with the top row, title and artist. The background needs the entry to find
 * the artwork, while the top row needs only its snapshot. The chrome wraps both layers together.
 */
#include "extension/views/SmallNowPlayingView.h"

#include "extension/actions/PlaybackIntents.h"
#include "extension/views/ArtworkImage.h"
#include "extension/views/BadgeCapsule.h"
#include "extension/views/WidgetChrome.h"

namespace melodrift {

using namespace platform;

namespace {

// The art darkened towards the bottom, or a plain diagonal gradient without it.
View background(const NowPlayingWidgetEntry& entry) {
  // The cover fills the area in its own proportions, so parts of it may be cropped. The gradient
  // comes second in the stack and so lies over the cover, going from 0.15 black at the top to 0.85
  // at the bottom, which keeps the white texts readable on a bright cover.
  if (const auto image = artworkImage(entry)) {
    return ZStack({.alignment = Alignment::center},
                  {Image::bitmap(*image).resizable().aspectRatio(std::nullopt, ContentMode::fill),
                   LinearGradient({Color::black().opacity(0.15), Color::black().opacity(0.4),
                                   Color::black().opacity(0.85)},
                                  UnitPoint::top(), UnitPoint::bottom())});
  }
  return LinearGradient({Color::black(), Color::gray().opacity(0.4)}, UnitPoint::topLeading(),
                        UnitPoint::bottomTrailing());
}

View topRow(const NowPlayingWidgetSnapshot& snapshot) {
  // The badge takes the status symbol's place.
  View leading = [&] {
    if (auto badge = shownFormatBadge(snapshot)) {
      return badgeCapsule(std::move(*badge), {.horizontalPadding = 5,
                                              .background = Material::ultraThin,
                                              .foreground = Color::white()});
    }
    return Image::system(snapshot.isPlaying() ? "waveform" : "music.note")
        .font(Font::caption2().weight(Font::Weight::bold))
        .foregroundStyle(Color::white().opacity(0.8));
  }();
  // The frame comes before the background, so the circle is drawn behind the full 28 by 28 area
  // and keeps its size when the symbol changes.
  View playPause = Button(TogglePlaybackIntent{},
                          Image::system(snapshot.isPlaying() ? "pause.fill" : "play.fill")
                              .font(Font::caption().weight(Font::Weight::bold))
                              .foregroundStyle(Color::white())
                              .frame(28, 28, Alignment::center)
                              .background(Material::ultraThin, Shape::circle()))
                       .buttonStyle(PlainButtonStyle{});
  return HStack({.alignment = VerticalAlignment::center, .spacing = std::nullopt},
                {leading, Spacer(), playPause});
}

}  // namespace

View SmallNowPlayingView::body() const {
  const NowPlayingWidgetSnapshot& snapshot = entry.snapshot();
  // The Spacer pushes the texts down to where the artwork gradient is darkest. The padding belongs
  // to the column alone, so the background still reaches the edges.
  View column = VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                       {topRow(snapshot), Spacer(),
                        Text(snapshot.title())
                            .font(Font::subheadline().weight(Font::Weight::bold))
                            .foregroundStyle(Color::white())
                            .lineLimit(2),
                        Text(snapshot.artist())
                            .font(Font::caption())
                            .foregroundStyle(Color::white().opacity(0.75))
                            .lineLimit(1)})
                    .padding(12);
  // No foreground style or margin setting outside the chrome: the host's defaults apply.
  return widgetChrome(ZStack({.alignment = Alignment::center}, {background(entry), column}));
}

}  // namespace melodrift
