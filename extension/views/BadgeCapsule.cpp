/*
 * Decides whether a snapshot has a badge worth showing and draws badge text in a capsule. Callers
 * ask shownFormatBadge first, since badgeCapsule does not check its text.
 */
#include "extension/views/BadgeCapsule.h"

#include <utility>

namespace melodrift {

using namespace platform;

std::ostream& operator<<(std::ostream& out, const BadgeStyle& style) {
  return out << "BadgeStyle(horizontalPadding " << style.horizontalPadding << ", background "
             << style.background << ", foreground " << style.foreground << ")";
}

std::optional<std::string> shownFormatBadge(const NowPlayingWidgetSnapshot& snapshot) {
  const auto& badge = snapshot.formatBadge();
  // An empty badge counts as absent; its padding alone would still draw a capsule.
  if (!badge || badge->empty()) return std::nullopt;
  return badge;
}

View badgeCapsule(std::string text, const BadgeStyle& style) {
  // Padding precedes the background, so the capsule covers it: 6 points a side widen it by 12.
  return Text(std::move(text))
      .font(Font::system(9).weight(Font::Weight::bold))
      .padding(EdgeSet::horizontal, style.horizontalPadding)
      .padding(EdgeSet::vertical, 2)
      .background(style.background, Shape::capsule(RoundedCornerStyle::continuous))
      .foregroundStyle(style.foreground);
}

}  // namespace melodrift
