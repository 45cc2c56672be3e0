#include <ostream>

#include "widget-host/main/WidgetHostCommand.h"

namespace platform {

int runTimelineCommand(const CommandArguments& arguments, std::ostream& out, std::ostream& err) {
  const auto family = familyArgument(arguments, WidgetFamily::systemMedium, err);
  if (!family) return 2;
  ExtensionClient client = makeExtensionClient(arguments);
  const auto kind = widgetKindArgument(arguments, client, err);
  if (!kind) return 1;
  const auto timeline = client.timeline(*kind, *family);
  if (!timeline) {
    err << "widget-host timeline: " << timeline.error << "\n";
    return 1;
  }
  for (const ExtensionTimelineEntry& entry : timeline.value->entries) {
    out << "entry " << entry.date << "\n"
        << "  snapshot: " << entry.snapshot.dump() << "\n";
    // The record keeps its seconds for programs; people read the moment.
    if (const auto updated = entry.snapshot.find("updatedAt");
        updated != entry.snapshot.end() && updated->is_number()) {
      out << "  updated at: " << Date(updated->get<double>()).toString() << "\n";
    }
    out << "  artwork: ";
    if (entry.artworkBytes) {
      out << *entry.artworkBytes << " bytes\n";
    } else {
      out << "absent\n";
    }
  }
  const TimelineReloadPolicy& policy = timeline.value->policy;
  if (policy.kind() == TimelineReloadPolicy::Kind::after) {
    out << "reload after " << *policy.date() << "\n";
  } else {
    out << "reload " << policy << "\n";
  }
  return 0;
}

}  // namespace platform
