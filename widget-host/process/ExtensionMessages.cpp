/*
 * Turns the extension's JSON replies into the host's own value types and prints those values. A
 * line goes through parseReplyLine first, then through decodeAnnouncement or through readResult,
 * whose protocol value is handed on to entryOf, timelineOf, controlsOf, intentsOf or viewOf.
 * Replies of the wrong form are reported as UnreadableReply, the protocol layer's own exception
 * being translated on the way, while parseReplyLine lets DecodingTimedOut through under its own
 * type, so that a caller can tell a late reply from a garbled one.
 */
#include "widget-host/process/ExtensionMessages.h"

#include "platform/foundation/JSONError.h"
#include "platform/foundation/JSONParser.h"
#include "platform/widgets/WidgetProtocol.h"
#include "platform/widgets/WidgetProtocolCoding.h"

namespace platform {

std::vector<ExtensionBundleMember> decodeAnnouncement(const Properties& json) {
  protocol::Announcement announcement;
  // The protocol layer's exception is translated here, so a caller has one type to catch for a
  // reply of the wrong form.
  try {
    announcement = protocol::decodeAnnouncement(json);
  } catch (const protocol::ProtocolError& error) {
    throw UnreadableReply(error.what());
  }
  // The versions must be equal: an older extension is refused just like a newer one, before its
  // members are looked at.
  if (announcement.protocol != kWidgetProtocolVersion) {
    throw UnreadableReply("the announcement speaks protocol " +
                          std::to_string(announcement.protocol) + ", not " +
                          std::to_string(kWidgetProtocolVersion));
  }
  std::vector<ExtensionBundleMember> members;
  // The loop takes members by mutable reference so that kind and families can be moved out of the
  // announcement, which is local and not used afterwards.
  for (protocol::Member& member : announcement.members) {
    const bool isWidget = member.type == protocol::Member::Type::widget;
    members.push_back(ExtensionBundleMember{
        .kind = std::move(member.kind),
        .type =
            isWidget ? ExtensionBundleMember::Type::widget : ExtensionBundleMember::Type::control,
        .displayName = member.localizedDisplayName.value_or(member.displayName),
        .description = member.localizedDescription.value_or(member.description),
        .families = std::move(member.families)});
  }
  return members;
}

template <typename R>
typename R::Result readResult(const Properties& reply) {
  try {
    return protocol::decodeResult<R>(reply);
  } catch (const protocol::ProtocolError& error) {
    throw UnreadableReply(error.what());
  }
}
// The template's body is visible in this file alone, so other files can link just the
// instantiations listed here. A new request type needs its own line.
template protocol::Entry readResult<protocol::PlaceholderRequest>(const Properties&);
template protocol::Entry readResult<protocol::SnapshotRequest>(const Properties&);
template protocol::Timeline readResult<protocol::TimelineRequest>(const Properties&);
template Properties readResult<protocol::ViewRequest>(const Properties&);
template std::vector<protocol::Control> readResult<protocol::ControlsRequest>(const Properties&);
template std::vector<protocol::Intent> readResult<protocol::IntentsRequest>(const Properties&);
template std::string readResult<protocol::PerformRequest>(const Properties&);

// The result's `run` keeps its default of 0, so whoever knows the current run has to set it before
// the entry is compared with that run.
ExtensionTimelineEntry entryOf(protocol::Entry sent) {
  // An extension that cut nothing is cut here, so the host keeps its bound whatever it is sent.
  protocol::Entry entry = std::move(sent).cutToShownBound();
  return ExtensionTimelineEntry{.id = entry.id,
                                .date = Date(entry.date),
                                .title = std::move(entry.title),
                                .subtitle = std::move(entry.subtitle),
                                .status = std::move(entry.status),
                                .hasCover = entry.hasCover};
}

// The order of the entries is kept. An empty list gives a timeline without entries, not an
// exception, so callers must check before they take the first one.
ExtensionTimeline timelineOf(protocol::Timeline timeline) {
  std::vector<ExtensionTimelineEntry> entries;
  entries.reserve(timeline.entries.size());
  for (protocol::Entry& entry : timeline.entries) entries.push_back(entryOf(std::move(entry)));
  return {std::move(entries), timeline.reloadPolicy()};
}

View viewOf(const Properties& archive, const ViewArchiveLimits& limits) {
  ViewArchiveResult result = decodeViewArchive(archive, limits);
  if (!result.view) throw UnreadableReply("the view is refused: " + result.error);
  return *result.view;
}

std::vector<ExtensionControl> controlsOf(std::vector<protocol::Control> controls,
                                         const ViewArchiveLimits& limits) {
  std::vector<ExtensionControl> shown;
  shown.reserve(controls.size());
  for (protocol::Control& control : controls) {
    // A label that viewOf refuses throws out of the loop, so one bad control costs the whole list
    // and not just its own place in it.
    shown.push_back(
        ExtensionControl{.kind = std::move(control.kind),
                         .displayName = control.localizedDisplayName.value_or(control.displayName),
                         .description = control.localizedDescription.value_or(control.description),
                         .intentTypeName = std::move(control.intent),
                         .label = viewOf(control.label, limits)});
  }
  return shown;
}

std::vector<ExtensionIntent> intentsOf(std::vector<protocol::Intent> intents) {
  std::vector<ExtensionIntent> shown;
  shown.reserve(intents.size());
  for (protocol::Intent& intent : intents) {
    shown.push_back(
        ExtensionIntent{.typeName = std::move(intent.type), .title = std::move(intent.title)});
  }
  return shown;
}

std::ostream& operator<<(std::ostream& out, const ExtensionBundleMember& member) {
  out << "ExtensionBundleMember{" << member.kind << ", "
      << (member.type == ExtensionBundleMember::Type::widget ? "widget" : "control") << ", \""
      << member.displayName << "\", \"" << member.description << "\", [";
  // The separator is empty for the first item and a comma afterwards: two families print as "[a,
  // b]" and none as "[]".
  const char* separator = "";
  for (WidgetFamily family : member.families) {
    out << separator << family;
    separator = ", ";
  }
  return out << "]}";
}

std::ostream& operator<<(std::ostream& out, const ExtensionTimelineEntry& entry) {
  out << "ExtensionTimelineEntry{id: " << entry.id << " of run " << entry.run
      << ", date: " << entry.date << ", \"" << entry.title << "\", \"" << entry.subtitle
      << "\", status: [";
  const char* separator = "";
  for (const std::string& word : entry.status) {
    out << separator << word;
    separator = ", ";
  }
  return out << "], " << (entry.hasCover ? "a cover" : "no cover") << "}";
}

std::ostream& operator<<(std::ostream& out, const ExtensionTimeline& timeline) {
  out << "ExtensionTimeline{entries: [";
  const char* separator = "";
  for (const ExtensionTimelineEntry& entry : timeline.entries) {
    out << separator << entry;
    separator = ", ";
  }
  return out << "], policy: " << timeline.policy << "}";
}

std::ostream& operator<<(std::ostream& out, const ExtensionControl& control) {
  return out << "ExtensionControl{" << control.kind << ", \"" << control.displayName << "\", \""
             << control.description << "\", " << control.intentTypeName << ", " << control.label
             << "}";
}

// Handlers are tried in order, so naming the timeout first keeps the DecodingError handler from
// ever turning it into an UnreadableReply.
Properties parseReplyLine(const std::string& line, std::optional<ReplyDeadline> deadline) {
  Properties parsed;
  try {
    parsed = parseOrderedJSONText(line, deadline);
  } catch (const DecodingTimedOut&) {
    throw;
  } catch (const DecodingError& error) {
    throw UnreadableReply(error.what());
  }
  // Text such as `[]` or `3` is valid JSON and gets past the parser, but the decoders look values
  // up by key and need an object.
  if (!parsed.is_object()) throw UnreadableReply("the reply is not a JSON object");
  return parsed;
}

}  // namespace platform
