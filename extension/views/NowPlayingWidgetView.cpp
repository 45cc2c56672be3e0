/*
 * Chooses the view that matches the widget family and returns its tree. The constructor reads the
 * family once, familyView copies the entry into the matching view, and body asks that view for its
 * tree.
 */
#include "extension/views/NowPlayingWidgetView.h"

#include "platform/widgets/WidgetEnvironment.h"

namespace melodrift {

using platform::WidgetFamily;

NowPlayingWidgetView::NowPlayingWidgetView(NowPlayingWidgetEntry entry)
    : family(platform::WidgetEnvironment::current().widgetFamily), entry(std::move(entry)) {}

NowPlayingFamilyView NowPlayingWidgetView::familyView() const {
  switch (family) {
    case WidgetFamily::systemSmall:
      return SmallNowPlayingView{entry};
    case WidgetFamily::systemMedium:
      return MediumNowPlayingView{entry};
    case WidgetFamily::systemLarge:
      return LargeNowPlayingView{entry};
    case WidgetFamily::accessoryCircular:
      return CircularAccessoryView{entry};
    case WidgetFamily::accessoryRectangular:
      return RectangularAccessoryView{entry};
    case WidgetFamily::accessoryInline:
      return InlineAccessoryView{entry};
    // With no default label, a compiler can warn about a family added without a case.
    case WidgetFamily::unknown:
      break;
  }
  // A family the widget did not declare gets the medium view.
  return MediumNowPlayingView{entry};
}

platform::View NowPlayingWidgetView::body() const {
  // The alternatives share no base class; the visit needs only that each has a const body()
  // returning a View.
  return std::visit([](const auto& view) { return view.body(); }, familyView());
}

}  // namespace melodrift
