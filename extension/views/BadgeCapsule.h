#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/toolkit/View.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// Horizontal padding in points, the capsule's fill and the text's foreground style.
struct BadgeStyle {
  double horizontalPadding;
  platform::ShapeStyle background;
  platform::ShapeStyle foreground;
  bool operator==(const BadgeStyle&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BadgeStyle& style);

// The format badge to show: `formatBadge` when present and not empty, else nothing.
std::optional<std::string> shownFormatBadge(const NowPlayingWidgetSnapshot& snapshot);

// The badge text, verbatim, in a small bold capsule.
platform::View badgeCapsule(std::string text, const BadgeStyle& style);

}  // namespace melodrift
