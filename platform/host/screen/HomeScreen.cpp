/*
 * Holds one extension timeline and serves pictures, taps and a JSON-like state from it. Widget
 * pictures and taps both go through `drawnFor`, which first refreshes the timeline if it is due,
 * then lays out the family from the first entry or reuses the layout it has. A new timeline
 * discards all layouts, while the last good pictures outlive it as a fallback. Failures of the
 * extension become log entries, not exceptions thrown here.
 */
#include "platform/host/screen/HomeScreen.h"

#include <functional>
#include <sstream>

#include "platform/host/layout/HitTest.h"
#include "platform/host/paint/WidgetPicture.h"
#include "platform/intents/IntentDeliveryClient.h"

namespace platform {
namespace {

// The page shows the latest events; older ones are dropped.
constexpr std::size_t kLogLength = 200;
// A timeline that could not be had is asked for again after this long.
constexpr double kRetrySeconds = 5;

std::string describe(const DeliveryOutcome& outcome) {
  std::ostringstream text;
  text << outcome;
  return text.str();
}

// Walks the layout tree depth first, parents before children, and appends to `buttons`, which the
// caller has made an array. A button view in a box outside the content layer is not listed, but
// its children are still visited.
void collectButtons(const LayoutBox& box, Properties& buttons) {
  const auto* button = box.view.as<primitive::Button>();
  if (box.layer == LayoutBox::Layer::content && button) {
    buttons.push_back(Properties{{"intent", button->intent},
                                 {"x", box.frame.minX()},
                                 {"y", box.frame.minY()},
                                 {"width", box.frame.size.width},
                                 {"height", box.frame.size.height}});
  }
  for (const auto& child : box.children) collectButtons(child, buttons);
}

}  // namespace

HomeScreen::HomeScreen(ExtensionClient& client, const DeviceGeometry& device, int pictureScale)
    : client_(client), device_(device), scale_(pictureScale) {}

void HomeScreen::note(Date now, std::string text) {
  log_.push_back({now, std::move(text)});
  while (log_.size() > kLogLength) log_.pop_front();
}

// `widgetKind_` doubles as the mark that the bundle is known: once it is set, later calls return
// at once. Until then each call asks the extension again.
bool HomeScreen::ensureBundle(Date now) {
  if (widgetKind_) return true;
  const auto members = client_.bundle();
  if (!members) {
    note(now, "extension: " + members.error);
    return false;
  }
  for (const auto& member : *members.value) {
    // The first widget in the bundle is the one shown; later ones are ignored.
    if (member.type == ExtensionBundleMember::Type::widget && !widgetKind_) {
      widgetKind_ = member.kind;
      families_ = member.families;
    }
  }
  if (!widgetKind_) {
    note(now, "extension: the bundle offers no widget");
    return false;
  }
  // Failing to get the controls is only logged, since the widget can be shown without them.
  if (const auto controls = client_.controls()) {
    controls_ = *controls.value;
  } else {
    note(now, "extension: " + controls.error);
  }
  return true;
}

void HomeScreen::refresh(Date now, bool sharedStateChanged) {
  // Without a reload date, a timeline stays until the shared state changes.
  const bool due = !timeline_ || (reloadAt_ && now >= *reloadAt_);
  if (!due && !sharedStateChanged) return;
  if (!ensureBundle(now)) return;
  // Several causes can hold at once; the log names the first that applies, in the order first
  // timeline, shared state, reload date.
  const std::string reason = !timeline_ ? "first timeline"
                             : sharedStateChanged ? "the host application published"
                                                  : "the reload date passed";
  // One timeline, asked for as the medium family, supplies the entry for all families; their views
  // are asked for one by one in `drawnFor`.
  const auto timeline = client_.timeline(*widgetKind_, WidgetFamily::systemMedium);
  // An empty timeline counts as a failure, so `timeline_`, once set, has a first entry, and the
  // calls to `front()` elsewhere rely on that. An older timeline stays in use, with its reload
  // date moved to five seconds from now.
  if (!timeline || timeline.value->entries.empty()) {
    note(now, "reload (" + reason + ") failed: " + (timeline ? "no entries" : timeline.error));
    reloadAt_ = now.addingTimeInterval(kRetrySeconds);
    return;
  }
  timeline_ = *timeline.value;
  // These layouts were made from the previous entry. Clearing them ends the life of any `Drawn`
  // pointer obtained earlier, so such a pointer must not be kept across a refresh.
  drawn_.clear();
  reloadAt_ = timeline_->policy.date();
  const auto& snapshot = timeline_->entries.front().snapshot;
  note(now, "reload (" + reason + "): \"" + snapshot.value("title", "") + "\", next at " +
                (reloadAt_ ? reloadAt_->toString() : std::string("no date")));
}

// Returns null when there is no timeline or the extension gives no view. A failed view is not
// stored, so the next call asks again. The pointer refers into `drawn_`, whose map nodes stay put
// when other families are added, and it holds until the next new timeline.
HomeScreen::Drawn* HomeScreen::drawnFor(WidgetFamily family, Date now) {
  refresh(now, false);
  if (!timeline_) return nullptr;
  if (const auto found = drawn_.find(family); found != drawn_.end()) return &found->second;
  const auto view = client_.view(*widgetKind_, family, timeline_->entries.front());
  if (!view) {
    note(now, std::string("view of ") + std::string(toString(family)) + ": " + view.error);
    return nullptr;
  }
  return &drawn_.emplace(family, Drawn{WidgetRenderTree(family, *view.value, device_, measurer_), std::nullopt})
              .first->second;
}

std::optional<Data> HomeScreen::widgetPicture(WidgetFamily family, Date now) {
  if (Drawn* drawn = drawnFor(family, now)) {
    // The step stands for what the picture shows at `now`. While it stays equal the PNG is reused,
    // so repeated requests cost a comparison instead of a rendering.
    DrawnStep step = drawn->tree.drawnStep(now, scale_);
    if (!drawn->picture || drawn->picture->first != step) {
      // The page draws its own lock screen behind the accessories and controls.
      drawn->picture.emplace(std::move(step), drawn->tree.renderPNG(scale_, now, Backdrop::transparent));
    }
    // Stored outside `drawn_` so that it survives a new timeline: if the view for that timeline
    // then fails, the picture from the one before is returned.
    lastGoodPictures_[family] = drawn->picture->second;
    return drawn->picture->second;
  }
  // Reached when `drawnFor` returned null; a family never drawn successfully has no picture at
  // all.
  if (const auto last = lastGoodPictures_.find(family); last != lastGoodPictures_.end()) return last->second;
  return std::nullopt;
}

// Controls are rendered anew on each call. The list is empty until a refresh has read the bundle,
// so before that every index gives no picture.
std::optional<Data> HomeScreen::controlPicture(std::size_t index) {
  if (index >= controls_.size()) return std::nullopt;
  const auto& control = controls_[index];
  return renderControlPNG(control.label, scale_, device_, Backdrop::transparent);
}

// The extension performs the intent first, and only if that succeeds is it handed to the delivery
// client, whose outcome goes into the log.
void HomeScreen::runIntent(const std::string& typeName, Date now) {
  const auto performed = client_.perform(typeName);
  if (!performed) {
    note(now, "intent " + typeName + ": the extension failed: " + performed.error);
    return;
  }
  note(now, "intent " + typeName + ": " + describe(IntentDeliveryClient::deliverIntent(typeName)));
}

void HomeScreen::tapWidget(WidgetFamily family, Point point, Date now) {
  // This may refresh the timeline, so the point is tested against the layout current at `now`,
  // which can be newer than the picture that was tapped.
  const Drawn* drawn = drawnFor(family, now);
  if (drawn == nullptr) {
    note(now, "tap on " + std::string(toString(family)) + ": nothing is drawn there yet");
    return;
  }
  const auto hit = hitTest(drawn->tree.layout(), point);
  if (!hit) {
    note(now, "tap on " + std::string(toString(family)) + ": nothing to do there");
  } else if (hit->kind == HitTestResult::Kind::intent) {
    runIntent(hit->value, now);
  } else {
    note(now, "deep link " + hit->value + ": " + describe(IntentDeliveryClient::openURL(hit->value)));
  }
}

void HomeScreen::tapControl(std::size_t index, Date now) {
  if (index >= controls_.size()) {
    note(now, "tap on a control that does not exist");
    return;
  }
  runIntent(controls_[index].intentTypeName, now);
}

// Reports what is already held, without refreshing or drawing. Buttons therefore appear only for
// families laid out since the current timeline arrived.
Properties HomeScreen::state() const {
  Properties state{{"title", ""}, {"artist", ""}, {"reloadAt", reloadAt_ ? reloadAt_->toString() : ""}};
  if (timeline_) {
    const auto& snapshot = timeline_->entries.front().snapshot;
    state["title"] = snapshot.value("title", "");
    state["artist"] = snapshot.value("artist", "");
  }
  Properties controls = Properties::array();
  for (const auto& control : controls_) {
    controls.push_back({{"kind", control.kind}, {"displayName", control.displayName}});
  }
  state["controls"] = std::move(controls);
  Properties buttons = Properties::object();
  for (const auto& [family, drawn] : drawn_) {
    Properties list = Properties::array();
    collectButtons(drawn.tree.layout().root, list);
    buttons[std::string(toString(family))] = std::move(list);
  }
  state["buttons"] = std::move(buttons);
  Properties log = Properties::array();
  for (const auto& entry : log_) log.push_back({{"time", entry.time.toString()}, {"text", entry.text}});
  state["log"] = std::move(log);
  return state;
}

}  // namespace platform
