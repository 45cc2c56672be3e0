#pragma once

#include <variant>

#include "extension/timeline/NowPlayingWidgetEntry.h"
#include "extension/views/CircularAccessoryView.h"
#include "extension/views/InlineAccessoryView.h"
#include "extension/views/LargeNowPlayingView.h"
#include "extension/views/MediumNowPlayingView.h"
#include "extension/views/RectangularAccessoryView.h"
#include "extension/views/SmallNowPlayingView.h"
#include "platform/toolkit/View.h"
#include "platform/widgets/WidgetFamily.h"

namespace melodrift {

// One of the family views, each holding the entry.
using NowPlayingFamilyView =
    std::variant<SmallNowPlayingView, MediumNowPlayingView, LargeNowPlayingView,
                 CircularAccessoryView, RectangularAccessoryView, InlineAccessoryView>;

// The root view of the now-playing widget: the view of the family being drawn.
struct NowPlayingWidgetView {
  // Takes the family from the rendering environment in force when it is made.
  explicit NowPlayingWidgetView(NowPlayingWidgetEntry entry);

  platform::WidgetFamily family;
  NowPlayingWidgetEntry entry;

  // The family's view for the entry; the medium one for an undeclared family.
  NowPlayingFamilyView familyView() const;

  // The chosen family view's tree, with nothing added around it.
  platform::View body() const;
};

}  // namespace melodrift
