#pragma once

// The process protocol's own table: every op, and the fields of every request
// and reply, named once in the order they are written. Only the protocol's
// coder includes it.

#include <utility>

#include "platform/widgets/WidgetProtocolMessages.h"

namespace platform::protocol {

// `Schema<T>` lists a message's fields once: `fields` visits them in wire order
// with a writer (encoding) or a reader (decoding), so the host and the
// extension cannot drift apart. `where` names the message in a reader's
// complaint. A request also names its op and the reply's key for its result.
template <typename T>
struct Schema;

// Where an enumeration's values are written as names.
template <typename T>
struct Names;

// A number a field must lie within, both ends included.
struct Range {
  double low;
  double high;
};
// No screen draws at more pixels per point, or is larger in points.
constexpr Range kDisplayScale{1, 4};
constexpr Range kDisplayPoints{1, 2000};

template <>
struct Schema<PlaceholderRequest> {
  static constexpr const char* op = "placeholder";
  static constexpr const char* where = "request";
  static constexpr const char* result = "entry";
  static void fields(auto& io, auto& v) {
    io.field("kind", v.kind);
    io.field("family", v.family);
  }
};
template <>
struct Schema<SnapshotRequest> {
  static constexpr const char* op = "snapshot";
  static constexpr const char* where = "request";
  static constexpr const char* result = "entry";
  static void fields(auto& io, auto& v) {
    io.field("kind", v.kind);
    io.field("family", v.family);
  }
};
template <>
struct Schema<TimelineRequest> {
  static constexpr const char* op = "timeline";
  static constexpr const char* where = "request";
  static constexpr const char* result = "timeline";
  static void fields(auto& io, auto& v) {
    io.field("kind", v.kind);
    io.field("family", v.family);
  }
};
template <>
struct Schema<DisplaySize> {
  static constexpr const char* where = "the size";
  static void fields(auto& io, auto& v) {
    io.field("width", v.width, kDisplayPoints);
    io.field("height", v.height, kDisplayPoints);
  }
};
template <>
struct Schema<ViewRequest> {
  static constexpr const char* op = "view";
  static constexpr const char* where = "request";
  static constexpr const char* result = "view";
  static void fields(auto& io, auto& v) {
    io.field("kind", v.kind);
    io.field("family", v.family);
    io.field("entry", v.entry, "the id a timeline gave an entry");
    io.field("scale", v.scale, kDisplayScale);
    io.field("size", v.size);
  }
};
template <>
struct Schema<ControlsRequest> {
  static constexpr const char* op = "controls";
  static constexpr const char* where = "request";
  static constexpr const char* result = "controls";
  static void fields(auto&, auto&) {}
};
template <>
struct Schema<IntentsRequest> {
  static constexpr const char* op = "intents";
  static constexpr const char* where = "request";
  static constexpr const char* result = "intents";
  static void fields(auto&, auto&) {}
};
template <>
struct Schema<PerformRequest> {
  static constexpr const char* op = "perform";
  static constexpr const char* where = "request";
  static constexpr const char* result = "delivered";
  static void fields(auto& io, auto& v) { io.field("intent", v.intent); }
};

template <>
struct Names<Member::Type> {
  static constexpr const char* what = "member type";
  static constexpr std::pair<Member::Type, const char*> values[] = {
      {Member::Type::widget, "widget"}, {Member::Type::control, "control"}};
};
template <>
struct Names<TimelineReloadPolicy::Kind> {
  static constexpr const char* what = "reload policy";
  static constexpr std::pair<TimelineReloadPolicy::Kind, const char*> values[] = {
      {TimelineReloadPolicy::Kind::after, "after"},
      {TimelineReloadPolicy::Kind::atEnd, "atEnd"},
      {TimelineReloadPolicy::Kind::never, "never"}};
};

template <>
struct Schema<Member> {
  static constexpr const char* where = "a member";
  static void fields(auto& io, auto& v) {
    io.field("kind", v.kind);
    io.field("type", v.type);
    io.field("displayName", v.displayName);
    io.field("description", v.description);
    io.field("localizedDisplayName", v.localizedDisplayName);
    io.field("localizedDescription", v.localizedDescription);
    if (v.type == Member::Type::widget) io.field("families", v.families);
  }
};
template <>
struct Schema<Announcement> {
  static constexpr const char* where = "the announcement";
  static void fields(auto& io, auto& v) {
    io.field("protocol", v.protocol);
    io.field("members", v.members);
  }
};
template <>
struct Schema<Entry> {
  static constexpr const char* where = "an entry";
  static void fields(auto& io, auto& v) {
    io.field("id", v.id);
    io.field("date", v.date);
    io.field("title", v.title);
    io.field("subtitle", v.subtitle);
    io.field("status", v.status);
    io.field("hasCover", v.hasCover);
  }
};
template <>
struct Schema<Timeline> {
  static constexpr const char* where = "the timeline";
  static void fields(auto& io, auto& v) {
    io.field("entries", v.entries);
    io.field("policy", v.policy);
    if (v.policy == TimelineReloadPolicy::Kind::after) io.field("reloadDate", v.reloadDate);
  }
};
template <>
struct Schema<Control> {
  static constexpr const char* where = "a control";
  static void fields(auto& io, auto& v) {
    io.field("kind", v.kind);
    io.field("displayName", v.displayName);
    io.field("description", v.description);
    io.field("localizedDisplayName", v.localizedDisplayName);
    io.field("localizedDescription", v.localizedDescription);
    io.field("intent", v.intent);
    io.field("label", v.label);
  }
};
template <>
struct Schema<Intent> {
  static constexpr const char* where = "an intent";
  static void fields(auto& io, auto& v) {
    io.field("type", v.type);
    io.field("title", v.title);
  }
};

// Every request names its op under this key, beside its "id".
inline constexpr const char* kOpKey = "op";

}  // namespace platform::protocol
