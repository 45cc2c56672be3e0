/*
 * Builds the medium widget's view tree from the entry's snapshot: the artwork tile first, then a
 * column of heading, texts, progress bar and controls. The helpers that need only track data take
 * the snapshot, while the artwork tile takes the whole entry. The body nests the finished
 * subtrees, wraps them in the chrome and sets the text colour last.
 */
#include "extension/views/MediumNowPlayingView.h"

#include "extension/actions/PlaybackIntents.h"
#include "extension/views/ArtworkTile.h"
#include "extension/views/BadgeCapsule.h"
#include "extension/views/ControlButton.h"
#include "extension/views/ProgressBar.h"
#include "extension/views/StarButton.h"
#include "extension/views/WidgetChrome.h"

namespace melodrift {

using namespace platform;

namespace {

View headingRow(const NowPlayingWidgetSnapshot& snapshot) {
  std::vector<View> children{Label(LocalizedStringKey("Now Playing"), "music.note")
                                 .font(Font::caption2().weight(Font::Weight::semibold))
                                 .foregroundStyle(HierarchicalShapeStyle::secondary),
                             Spacer()};
  // The badge is optional, so it is appended after the list is built. Coming after the Spacer, it
  // lands at the trailing edge; without it the Spacer still keeps the label at the leading edge.
  if (auto badge = shownFormatBadge(snapshot)) {
    children.push_back(
        badgeCapsule(std::move(*badge), {.horizontalPadding = 5,
                                         .background = Color::secondary().opacity(0.2),
                                         .foreground = HierarchicalShapeStyle::secondary}));
  }
  return HStack({.alignment = VerticalAlignment::center, .spacing = std::nullopt},
                std::move(children));
}

View titleBlock(const NowPlayingWidgetSnapshot& snapshot) {
  return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                {Text(snapshot.title()).font(Font::headline()).lineLimit(1),
                 Text(snapshot.artist())
                     .font(Font::subheadline())
                     .foregroundStyle(HierarchicalShapeStyle::secondary)
                     .lineLimit(1)});
}

// The Spacer sets the star apart from the three transport buttons. The middle symbol shows what a
// tap will do, not the current state, so a playing snapshot gets the pause symbol. Both modifiers
// sit on the row to cover all four buttons at once.
View controlRow(const NowPlayingWidgetSnapshot& snapshot) {
  return HStack({.alignment = VerticalAlignment::center, .spacing = 20},
                {controlButton(SkipPreviousIntent{}, "backward.fill", Font::callout()),
                 controlButton(TogglePlaybackIntent{},
                               snapshot.isPlaying() ? "pause.circle.fill" : "play.circle.fill",
                               Font::title2()),
                 controlButton(SkipNextIntent{}, "forward.fill", Font::callout()), Spacer(),
                 starButton(snapshot, Font::footnote())})
      .buttonStyle(PlainButtonStyle{})
      .foregroundStyle(HierarchicalShapeStyle::primary);
}

}  // namespace

View MediumNowPlayingView::body() const {
  const NowPlayingWidgetSnapshot& snapshot = entry.snapshot();
  View information = VStack(
      {.alignment = HorizontalAlignment::leading, .spacing = 6},
      {headingRow(snapshot), titleBlock(snapshot), progressBar(snapshot), controlRow(snapshot)});
  View root = HStack(
      {.alignment = VerticalAlignment::center, .spacing = 12},
      {artworkTile(entry, {.side = 104, .cornerRadius = 12, .placeholderFont = Font::title2()}),
       information});
  // White is set outside everything else, so it is the base for the primary and secondary styles
  // inside; a colour set nearer the content still wins.
  return widgetChrome(root).foregroundStyle(Color::white());
}

}  // namespace melodrift
