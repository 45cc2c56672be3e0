/*
 * Lists the members of the extension's bundle in the order it reports them, or returns 1 with the
 * client's error when the bundle cannot be had.
 */
#include <ostream>

#include "widget-host/main/WidgetHostCommand.h"

namespace platform {

int runWidgetsCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  ExtensionClient client = makeExtensionClient(arguments);
  const auto members = client.bundle();
  if (!members) {
    err << "widget-host widgets: " << members.error << "\n";
    return 1;
  }
  for (const ExtensionBundleMember& member : *members.value) {
    const bool widget = member.type == ExtensionBundleMember::Type::widget;
    // Whatever is not a widget is labelled a control; both labels are eight characters wide, so
    // the kinds line up.
    out << (widget ? "widget  " : "control ") << member.kind << "\n"
        << "  name: " << member.displayName << "\n"
        << "  description: " << member.description << "\n";
    if (widget) {
      out << "  families:";
      for (WidgetFamily family : member.families) out << " " << family;
      out << "\n";
    }
  }
  return 0;
}

}  // namespace platform
