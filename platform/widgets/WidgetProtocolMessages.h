#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/toolkit/Styles.h"
#include "platform/widgets/TimelineReloadPolicy.h"
#include "platform/widgets/WidgetFamily.h"

// What the widget host and the extension say to each other (docs/protocol.md),
// as values. How each is spelled on the wire is WidgetProtocolSchema.h's alone.
namespace platform::protocol {

// What the extension sends.

struct Member {
  enum class Type { widget, control };
  std::string kind;
  Type type = Type::widget;
  // Localisation keys, and what they show in the extension's language (the
  // extension always sends both; a reader takes the key for one left out).
  std::string displayName;
  std::string description;
  std::optional<std::string> localizedDisplayName;
  std::optional<std::string> localizedDescription;
  // A widget's families; a control has none.
  std::vector<WidgetFamily> families;
  bool operator==(const Member&) const = default;
};
// The first line the extension writes.
struct Announcement {
  std::int64_t protocol = 0;
  std::vector<Member> members;
  bool operator==(const Announcement&) const = default;
};

// An entry as the host shows or logs it, and no more: the views are asked for
// by `id`, so what they draw stays in the extension. Its texts are cut to
// kShownEntryTextBytes, which is all of them the host shows.
struct Entry {
  std::int64_t id = 0;
  // Seconds since 2001-01-01 00:00:00 UTC.
  double date = 0;
  // What the host names the entry by (its log, the page's status line), and the line under it.
  std::string title;
  std::string subtitle;
  // Words the host shows after them ("playing", "starred"), in order.
  std::vector<std::string> status;
  bool hasCover = false;
  bool operator==(const Entry&) const = default;

  // This entry with every text cut to what the host shows.
  Entry cutToShownBound() &&;
};
struct Timeline {
  std::vector<Entry> entries;
  TimelineReloadPolicy::Kind policy = TimelineReloadPolicy::Kind::never;
  // Seconds since 2001 of an `after` policy; crosses with that policy only.
  double reloadDate = 0;
  bool operator==(const Timeline&) const = default;

  static Timeline of(std::vector<Entry> entries, const TimelineReloadPolicy& policy);
  TimelineReloadPolicy reloadPolicy() const;
};
struct Control {
  std::string kind;
  // As for a member.
  std::string displayName;
  std::string description;
  std::optional<std::string> localizedDisplayName;
  std::optional<std::string> localizedDescription;
  std::string intent;
  // Its button's label, archived as a view is.
  Properties label;
  bool operator==(const Control&) const = default;
};
struct Intent {
  std::string type;
  std::string title;
  bool operator==(const Intent&) const = default;
};

// Requests: the host asks, the extension answers with a `Result`.

struct PlaceholderRequest {
  using Result = Entry;
  std::string kind;
  WidgetFamily family;
  bool operator==(const PlaceholderRequest&) const = default;
};
struct SnapshotRequest {
  using Result = Entry;
  std::string kind;
  WidgetFamily family;
  bool operator==(const SnapshotRequest&) const = default;
};
struct TimelineRequest {
  using Result = Timeline;
  std::string kind;
  WidgetFamily family;
  bool operator==(const TimelineRequest&) const = default;
};
// The widget's size in points as the host draws it; a side left out is not known.
struct DisplaySize {
  std::optional<double> width;
  std::optional<double> height;
  bool operator==(const DisplaySize&) const = default;
};
struct ViewRequest {
  // The archived view tree (docs/archive-form.md), read by its own coder.
  using Result = Properties;
  std::string kind;
  WidgetFamily family;
  // The id the extension handed the entry out under.
  std::int64_t entry = 0;
  // Pixels per point; the extension's default when left out.
  std::optional<double> scale;
  std::optional<DisplaySize> size;
  bool operator==(const ViewRequest&) const = default;
};
struct ControlsRequest {
  using Result = std::vector<Control>;
  bool operator==(const ControlsRequest&) const = default;
};
struct IntentsRequest {
  using Result = std::vector<Intent>;
  bool operator==(const IntentsRequest&) const = default;
};
struct PerformRequest {
  // The intent's type name as the intent system handed it on.
  using Result = std::string;
  std::string intent;
  bool operator==(const PerformRequest&) const = default;
};
using Request = std::variant<PlaceholderRequest, SnapshotRequest, TimelineRequest, ViewRequest,
                             ControlsRequest, IntentsRequest, PerformRequest>;

}  // namespace platform::protocol
