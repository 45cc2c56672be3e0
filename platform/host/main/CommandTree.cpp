/*
 * Asks the extension for a timeline, then for the view of its first entry, and prints that view's
 * archive as indented JSON. A family that can't be had from the arguments returns 2; each later
 * failure returns 1 and leaves `out` untouched.
 */
#include <ostream>

#include "platform/host/main/WidgetHostCommand.h"
#include "platform/toolkit/ViewArchive.h"

namespace platform {

int runTreeCommand(const CommandArguments& arguments, std::ostream& out, std::ostream& err) {
  const auto family = familyArgument(arguments, std::nullopt, err);
  if (!family) return 2;
  ExtensionClient client = makeExtensionClient(arguments);
  const auto kind = widgetKindArgument(arguments, client, err);
  if (!kind) return 1;
  const auto timeline = client.timeline(*kind, *family);
  if (!timeline) {
    err << "widget-host tree: " << timeline.error << "\n";
    return 1;
  }
  // Calling front() on an empty list is undefined, so this check must stay ahead of the view
  // request.
  if (timeline.value->entries.empty()) {
    err << "widget-host tree: the timeline has no entry\n";
    return 1;
  }
  const auto view = client.view(*kind, *family, timeline.value->entries.front());
  if (!view) {
    err << "widget-host tree: " << view.error << "\n";
    return 1;
  }
  out << encodeViewArchive(*view.value).dump(2) << "\n";
  return 0;
}

}  // namespace platform
