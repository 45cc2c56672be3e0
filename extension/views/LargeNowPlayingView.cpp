/*
 * Stacks the large widget from top to bottom: cover and texts, progress bar, control buttons, a
 * separator and the next tracks. LargeNowPlayingView::body() hands the snapshot to one helper per
 * section, and only the cover tile gets the whole entry, as it needs the artwork bytes. The
 * helpers keep no state, so the same entry gives the same choice of rows and symbols.
 */
#include "extension/views/LargeNowPlayingView.h"

#include <algorithm>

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

// The queue shows at most this many next tracks.
constexpr std::size_t kQueueRowLimit = 3;

// Title and artist are added even when empty, so the column has two to four children. With a badge
// but no album there are three, held apart by two gaps of 4 points.
View informationColumn(const NowPlayingWidgetSnapshot& snapshot) {
  // A badge or album line that is not shown leaves no child behind.
  std::vector<View> children;
  // The helper returns its own copy of the text, so moving from it leaves the snapshot untouched.
  if (auto badge = shownFormatBadge(snapshot)) {
    children.push_back(
        badgeCapsule(std::move(*badge), {.horizontalPadding = 6,
                                         .background = Color::secondary().opacity(0.2),
                                         .foreground = HierarchicalShapeStyle::secondary}));
  }
  children.push_back(
      Text(snapshot.title()).font(Font::title3().weight(Font::Weight::bold)).lineLimit(1));
  children.push_back(Text(snapshot.artist())
                         .font(Font::subheadline())
                         .foregroundStyle(HierarchicalShapeStyle::secondary)
                         .lineLimit(1));
  if (!snapshot.album().empty()) {
    children.push_back(Text(snapshot.album())
                           .font(Font::caption())
                           .foregroundStyle(HierarchicalShapeStyle::secondary)
                           .lineLimit(1));
  }
  return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(children));
}

// Only the play button and the star depend on the snapshot. The middle symbol shows what a press
// will do: pause while playing, play otherwise.
View controlRow(const NowPlayingWidgetSnapshot& snapshot) {
  // Spacers between neighbours only: the ends touch the edges, the gaps are equal.
  return HStack({.alignment = VerticalAlignment::center, .spacing = std::nullopt},
                {controlButton(ToggleShuffleIntent{}, "shuffle", Font::callout()), Spacer(),
                 controlButton(SkipPreviousIntent{}, "backward.fill", Font::title3()), Spacer(),
                 controlButton(TogglePlaybackIntent{},
                               snapshot.isPlaying() ? "pause.circle.fill" : "play.circle.fill",
                               Font::system(40)),
                 Spacer(), controlButton(SkipNextIntent{}, "forward.fill", Font::title3()),
                 Spacer(), starButton(snapshot, Font::callout())})
      .buttonStyle(PlainButtonStyle{})
      .foregroundStyle(Color::white());
}

// The spacer pushes the artist to the trailing edge, and the one-line limits keep long names from
// making the row taller.
View queueRow(const UpcomingTrackSnapshot& track) {
  return HStack(
      {.alignment = VerticalAlignment::center, .spacing = 8},
      {Image::system("music.note")
           .font(Font::caption2())
           .foregroundStyle(HierarchicalShapeStyle::secondary),
       Text(track.title()).font(Font::caption().weight(Font::Weight::semibold)).lineLimit(1),
       Spacer(),
       Text(track.artist())
           .font(Font::caption2())
           .foregroundStyle(HierarchicalShapeStyle::secondary)
           .lineLimit(1)});
}

View queueSection(const NowPlayingWidgetSnapshot& snapshot) {
  // Built before the branch, because both the empty and the filled queue show it.
  View heading = Label(LocalizedStringKey("Up Next"), "list.bullet")
                     .font(Font::caption().weight(Font::Weight::bold))
                     .foregroundStyle(HierarchicalShapeStyle::secondary);
  const auto& tracks = snapshot.upcomingTracks();
  // An empty queue gets a line of text in place of rows, so the section never shows a bare
  // heading.
  if (tracks.empty()) {
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                  {heading, Text(LocalizedStringKey("No more tracks in queue"))
                                .font(Font::caption())
                                .foregroundStyle(HierarchicalShapeStyle::secondary)
                                .italic()});
  }
  // Ids repeat when two tracks share title and artist; every such row is still drawn.
  std::vector<std::pair<std::string, View>> rows;
  // Five tracks give min(3, 5) = 3 rows and two give 2, so the index stays inside the list.
  const std::size_t shown = std::min(kQueueRowLimit, tracks.size());
  for (std::size_t index = 0; index < shown; ++index) {
    // Rows keep the queue's order, the next track first.
    rows.emplace_back(tracks[index].id(), queueRow(tracks[index]));
  }
  return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                {heading, ForEach(std::move(rows))});
}

}  // namespace

View LargeNowPlayingView::body() const {
  const NowPlayingWidgetSnapshot& snapshot = entry.snapshot();
  View header = HStack(
      {.alignment = VerticalAlignment::center, .spacing = 14},
      {artworkTile(entry, {.side = 90, .cornerRadius = 14, .placeholderFont = Font::largeTitle()}),
       informationColumn(snapshot)});
  // The overlay lays faint white over the divider's own line.
  View separator = Divider().overlay(ColorView(Color::white().opacity(0.15)).ignoresSafeArea());
  View root = VStack(
      {.alignment = HorizontalAlignment::leading, .spacing = 12},
      {header, progressBar(snapshot), controlRow(snapshot), separator, queueSection(snapshot)});
  // White is the default for the whole tree; pieces that set their own style, such as the
  // secondary texts, keep it.
  return widgetChrome(root).foregroundStyle(Color::white());
}

}  // namespace melodrift
