#include <ostream>

#include "platform/toolkit/ViewArchive.h"
#include "widget-host/main/WidgetHostCommand.h"

namespace platform {

int runTreeCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  const auto family = familyArgument(arguments, std::nullopt, err);
  if (!family) return 2;
  ExtensionClient client = makeExtensionClient(arguments);
  const auto kind = widgetKindArgument(arguments, client, err);
  if (!kind) return 1;
  // The tree as the standard device draws it at the pictures' usual scale.
  const auto view = firstEntryView(
      client, *kind, *family,
      ExtensionDisplay::of(DeviceGeometry::standard().family(*family), kDefaultPictureScale), err);
  if (!view) return 1;
  out << encodeViewArchive(*view).dump(2) << "\n";
  return 0;
}

}  // namespace platform
