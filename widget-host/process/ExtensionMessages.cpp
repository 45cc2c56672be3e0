#include "widget-host/process/ExtensionMessages.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/JSONError.h"
#include "platform/foundation/JSONParser.h"
#include "platform/widgets/WidgetProtocol.h"

namespace platform {
namespace {

const Properties& field(const Properties& object, const char* key, const char* where) {
  if (!object.is_object()) throw UnreadableReply(std::string(where) + " is not an object");
  const auto found = object.find(key);
  if (found == object.end()) {
    throw UnreadableReply(std::string(where) + " lacks \"" + key + "\"");
  }
  return *found;
}

std::string text(const Properties& object, const char* key, const char* where) {
  const Properties& value = field(object, key, where);
  if (!value.is_string()) {
    throw UnreadableReply(std::string(where) + "'s \"" + key + "\" is not text");
  }
  return value.get<std::string>();
}

double number(const Properties& object, const char* key, const char* where) {
  const Properties& value = field(object, key, where);
  if (!value.is_number()) {
    throw UnreadableReply(std::string(where) + "'s \"" + key + "\" is not a number");
  }
  return value.get<double>();
}

const Properties& array(const Properties& object, const char* key, const char* where) {
  const Properties& value = field(object, key, where);
  if (!value.is_array()) {
    throw UnreadableReply(std::string(where) + "'s \"" + key + "\" is not a list");
  }
  return value;
}

// A name or text as the extension shows it: its translation when it sent one, else its key.
std::string shown(const Properties& json, const char* key, const char* localizedKey,
                  const char* what) {
  const auto localized = json.find(localizedKey);
  if (localized != json.end() && localized->is_string()) return localized->get<std::string>();
  return text(json, key, what);
}

}  // namespace

std::vector<ExtensionBundleMember> decodeAnnouncement(const Properties& announcement) {
  const double version = number(announcement, "protocol", "the announcement");
  if (version != kWidgetProtocolVersion) {
    throw UnreadableReply("the announcement speaks protocol " +
                          field(announcement, "protocol", "").dump() + ", not " +
                          std::to_string(kWidgetProtocolVersion));
  }
  std::vector<ExtensionBundleMember> members;
  for (const Properties& json : array(announcement, "members", "the announcement")) {
    const std::string type = text(json, "type", "a member");
    if (type != "widget" && type != "control") {
      throw UnreadableReply("a member's type \"" + type + "\" is neither widget nor control");
    }
    ExtensionBundleMember member{
        .kind = text(json, "kind", "a member"),
        .type = type == "widget" ? ExtensionBundleMember::Type::widget
                                 : ExtensionBundleMember::Type::control,
        .displayName = shown(json, "displayName", "localizedDisplayName", "a member"),
        .description = shown(json, "description", "localizedDescription", "a member"),
        .families = {}};
    if (member.type == ExtensionBundleMember::Type::widget) {
      for (const Properties& name : array(json, "families", "a widget")) {
        const auto family =
            name.is_string() ? widgetFamilyFromString(name.get<std::string>()) : std::nullopt;
        if (!family) throw UnreadableReply("a widget names an unknown family " + name.dump());
        member.families.push_back(*family);
      }
    }
    members.push_back(std::move(member));
  }
  return members;
}

ExtensionTimelineEntry decodeTimelineEntry(const Properties& json) {
  const Properties& id = field(json, "id", "an entry");
  if (!id.is_number_integer()) throw UnreadableReply("an entry's id is not an integer");
  ExtensionTimelineEntry entry{.id = id.get<std::int64_t>(),
                               .date = Date(number(json, "date", "an entry")),
                               .snapshot = field(json, "snapshot", "an entry"),
                               .artworkBytes = std::nullopt};
  if (!entry.snapshot.is_object()) throw UnreadableReply("an entry's snapshot is not an object");
  if (const auto artwork = json.find("artworkBytes"); artwork != json.end()) {
    if (!artwork->is_number_unsigned()) {
      throw UnreadableReply("an entry's artworkBytes is not a byte count");
    }
    entry.artworkBytes = artwork->get<std::uint64_t>();
  }
  return entry;
}

ExtensionTimeline decodeTimeline(const Properties& json) {
  std::vector<ExtensionTimelineEntry> entries;
  for (const Properties& entry : array(json, "entries", "the timeline")) {
    entries.push_back(decodeTimelineEntry(entry));
  }
  const std::string policy = text(json, "policy", "the timeline");
  if (policy == "after") {
    return {std::move(entries),
            TimelineReloadPolicy::after(Date(number(json, "reloadDate", "the timeline")))};
  }
  if (policy == "atEnd") return {std::move(entries), TimelineReloadPolicy::atEnd()};
  if (policy == "never") return {std::move(entries), TimelineReloadPolicy::never()};
  throw UnreadableReply("the timeline's policy \"" + policy + "\" is unknown");
}

View decodeView(const Properties& json, const ViewArchiveLimits& limits) {
  ViewArchiveResult result = decodeViewArchive(json, limits);
  if (!result.view) throw UnreadableReply("the view is refused: " + result.error);
  return *result.view;
}

std::vector<ExtensionControl> decodeControls(const Properties& json,
                                             const ViewArchiveLimits& limits) {
  if (!json.is_array()) throw UnreadableReply("the controls are not a list");
  std::vector<ExtensionControl> controls;
  for (const Properties& control : json) {
    controls.push_back(ExtensionControl{
        .kind = text(control, "kind", "a control"),
        .displayName = shown(control, "displayName", "localizedDisplayName", "a control"),
        .description = shown(control, "description", "localizedDescription", "a control"),
        .intentTypeName = text(control, "intent", "a control"),
        .label = decodeView(field(control, "label", "a control"), limits)});
  }
  return controls;
}

std::vector<ExtensionIntent> decodeIntents(const Properties& json) {
  if (!json.is_array()) throw UnreadableReply("the intents are not a list");
  std::vector<ExtensionIntent> intents;
  for (const Properties& intent : json) {
    intents.push_back(ExtensionIntent{.typeName = text(intent, "type", "an intent"),
                                      .title = text(intent, "title", "an intent")});
  }
  return intents;
}

std::ostream& operator<<(std::ostream& out, const ExtensionBundleMember& member) {
  out << "ExtensionBundleMember{" << member.kind << ", "
      << (member.type == ExtensionBundleMember::Type::widget ? "widget" : "control") << ", \""
      << member.displayName << "\", \"" << member.description << "\", [";
  const char* separator = "";
  for (WidgetFamily family : member.families) {
    out << separator << family;
    separator = ", ";
  }
  return out << "]}";
}

std::ostream& operator<<(std::ostream& out, const ExtensionTimelineEntry& entry) {
  out << "ExtensionTimelineEntry{id: " << entry.id << " of run " << entry.run
      << ", date: " << entry.date << ", snapshot: " << entry.snapshot.dump() << ", artworkBytes: ";
  if (entry.artworkBytes) return out << *entry.artworkBytes << "}";
  return out << "absent}";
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

Properties parseReplyLine(const std::string& line, std::optional<ReplyDeadline> deadline) {
  Properties parsed;
  try {
    parsed = parseOrderedJSONText(line, deadline);
  } catch (const DecodingTimedOut&) {
    throw;
  } catch (const DecodingError& error) {
    throw UnreadableReply(error.what());
  }
  if (!parsed.is_object()) throw UnreadableReply("the reply is not a JSON object");
  return parsed;
}

}  // namespace platform
