/*
 * Prints the timeline an extension gives for one widget kind and family: its entries, then the
 * reload policy. The family is settled before a client is made, so a bad one returns 2 without
 * asking the extension; a missing kind or a failed timeline returns 1.
 */
#include <ostream>

#include "platform/foundation/LogText.h"
#include "widget-host/main/WidgetHostCommand.h"

namespace platform {

int runTimelineCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  // The fallback covers only an absent --family; an unknown name still fails.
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
        << "  title: " << printableInLog(entry.title) << "\n"
        << "  subtitle: " << printableInLog(entry.subtitle) << "\n"
        << "  status:";
    for (const std::string& word : entry.status) out << " " << printableInLog(word);
    out << "\n  cover: " << (entry.hasCover ? "yes" : "none") << "\n";
  }
  const TimelineReloadPolicy& policy = timeline.value->policy;
  // The date is dereferenced only under `after`; other kinds print through the policy's own stream
  // operator.
  if (policy.kind() == TimelineReloadPolicy::Kind::after) {
    out << "reload after " << *policy.date() << "\n";
  } else {
    out << "reload " << policy << "\n";
  }
  return 0;
}

}  // namespace platform
