#pragma once

#include "widget-host/geometry/DeviceGeometry.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/toolkit/Styles.h"
#include "platform/toolkit/View.h"
#include "platform/toolkit/ViewArchive.h"
#include "platform/widgets/TimelineReloadPolicy.h"
#include "platform/widgets/WidgetFamily.h"
#include "platform/widgets/WidgetProtocolMessages.h"

namespace platform {

// What a request to the extension gave: a value, or why there is none.
template <typename T>
struct ExtensionResult {
  std::optional<T> value;
  std::string error;

  static ExtensionResult success(T made) { return ExtensionResult{std::move(made), {}}; }
  static ExtensionResult failure(std::string why) {
    return ExtensionResult{std::nullopt, std::move(why)};
  }
  explicit operator bool() const { return value.has_value(); }
};

// One member of the bundle as the extension announced it.
struct ExtensionBundleMember {
  enum class Type { widget, control };
  std::string kind;
  Type type;
  // As the extension shows them: its translation of the key, else the key.
  std::string displayName;
  std::string description;
  // The families a widget is offered in; none for a control.
  std::vector<WidgetFamily> families;
  bool operator==(const ExtensionBundleMember&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExtensionBundleMember& member);

// One timeline entry as the extension shows it: the id it keeps the entry
// under (views are asked for by it), its date, what the host names it by and
// whether it has a cover. What the views draw stays in the extension.
struct ExtensionTimelineEntry {
  std::int64_t id = 0;
  Date date;
  // Cut to what the host shows (kShownEntryTextBytes).
  std::string title;
  std::string subtitle;
  std::vector<std::string> status;
  bool hasCover = false;
  // The run of the extension process that gave it: an id means nothing to another.
  std::uint64_t run = 0;
  bool operator==(const ExtensionTimelineEntry&) const = default;
};

// What a view is drawn at: the widget's size in points and the pixels per
// point. The extension makes no bitmap larger than their product.
struct ExtensionDisplay {
  double widthPoints = 0;
  double heightPoints = 0;
  double scale = 1;
  bool operator==(const ExtensionDisplay&) const = default;

  // A family as a device draws it at a scale.
  static ExtensionDisplay of(const FamilyGeometry& geometry, double scale) {
    return {geometry.widthPoints, geometry.heightPoints, scale};
  }
};
std::ostream& operator<<(std::ostream& out, const ExtensionTimelineEntry& entry);

struct ExtensionTimeline {
  std::vector<ExtensionTimelineEntry> entries;
  TimelineReloadPolicy policy;
  bool operator==(const ExtensionTimeline&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExtensionTimeline& timeline);

// A control as the host draws and runs it.
struct ExtensionControl {
  std::string kind;
  // As the extension shows them, as for a member.
  std::string displayName;
  std::string description;
  std::string intentTypeName;
  // Its button's label (a `Label`: title key and symbol).
  View label;
  bool operator==(const ExtensionControl&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExtensionControl& control);

// An intent the extension can run, with the title a person knows it by.
struct ExtensionIntent {
  std::string typeName;
  std::string title;
  bool operator==(const ExtensionIntent&) const = default;
};

// A finished intent run: the type name the intent system delivered.
struct ExtensionPerformResult {
  std::string deliveredTypeName;
  bool operator==(const ExtensionPerformResult&) const = default;
};

// A reply that does not have the form the protocol gives it.
class UnreadableReply : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using ReplyDeadline = std::chrono::steady_clock::time_point;
// One line of the extension's output as a JSON object, read once, as strictly
// as the store reads its records and keeping the keys' order; throws
// UnreadableReply, or DecodingTimedOut once the deadline passes.
Properties parseReplyLine(const std::string& line, std::optional<ReplyDeadline> deadline = {});
// The members an announcement names, as the host shows them; throws UnreadableReply.
std::vector<ExtensionBundleMember> decodeAnnouncement(const Properties& announcement);
// The result a reply to a request of type `R` carries; throws UnreadableReply.
template <typename R>
typename R::Result readResult(const Properties& reply);
// The host's values of the results; each throws UnreadableReply.
ExtensionTimelineEntry entryOf(protocol::Entry entry);
ExtensionTimeline timelineOf(protocol::Timeline timeline);
// An archived view, decoded within `limits`.
View viewOf(const Properties& archive, const ViewArchiveLimits& limits);
std::vector<ExtensionControl> controlsOf(std::vector<protocol::Control> controls,
                                         const ViewArchiveLimits& limits);
std::vector<ExtensionIntent> intentsOf(std::vector<protocol::Intent> intents);

}  // namespace platform
