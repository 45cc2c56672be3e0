/*
 * Keeps what the widget host shows and answers the page's requests for pictures, tags, state and
 * taps. Requests for a widget run through refresh, which fetches a timeline when one is due, then
 * viewFor, which keeps one view per family, and drawnFor, which keeps one render tree per family
 * and device. A new timeline raises entryGeneration_ and clears views and trees together, so both
 * belong to the current entry. A failed reload leaves the earlier timeline in use. Taps return a
 * TapOutcome that the caller sends, and its outcome comes back through delivered.
 */
#include "widget-host/screen/HomeScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/foundation/LogText.h"
#include "platform/foundation/TextPrefix.h"
#include "platform/intents/IntentDeliveryClient.h"
#include "platform/intents/IntentDeliverySocket.h"
#include "platform/widgets/WidgetProtocol.h"
#include "widget-host/geometry/LockScreenLayout.h"
#include "widget-host/layout/HitTest.h"
#include "widget-host/paint/WidgetPicture.h"
#include "widget-host/screen/LockScreenClock.h"

namespace platform {
namespace {

// The page shows the latest events; older ones are dropped.
constexpr std::size_t kLogLength = 200;
// After the extension failed twice in a row it is asked again this long after, so a broken
// extension costs two starts and one log line per wait, however often the page asks; after one
// failure (a crash, a kill) a fresh one is started at once.
constexpr double kRetrySeconds = 2;

TapOutcome openingURL(const std::string& url) {
  // The address is captured by value because `send` runs later, when the caller's string may be
  // gone.
  return {TapOutcome::Result::deliver,
          AppDelivery{"deep link " + url, [url] { return IntentDeliveryClient::openURL(url); }},
          {}};
}

// A text as the page shows it outside the pictures: the page's state carries every
// label and log line each time it changes, so a title of a megabyte is not sent
// whole, but cut as the extension cuts an entry's texts.
constexpr std::size_t kPageTextBytes = kShownEntryTextBytes;

// A log line holds at most a few such texts.
constexpr std::size_t kLogLineBytes = 4 * kPageTextBytes;

std::string cutForPage(std::string_view text) { return cutWithEllipsis(text, kPageTextBytes); }

// The texts a screen reader speaks for a widget, in reading order: every text
// outside its buttons, whole (not as cut to fit) up to the page's bound.
void collectTexts(const LayoutBox& box, std::vector<std::string>& texts) {
  // A box inside a button adds no text of its own, but its children are still visited and judged
  // by their own environment.
  if (box.layer == LayoutBox::Layer::content && !box.environment.buttonIntent) {
    if (const auto* text = box.as<primitive::Text>()) {
      std::string shown = cutForPage(text->shownText());
      if (!shown.empty()) texts.push_back(std::move(shown));
    }
  }
  for (const auto& child : box.children) collectTexts(child, texts);
}

// Where a widget's texts and symbols are drawn: the union of their frames; none when it has none.
std::optional<Rect> drawnContent(const LayoutBox& box) {
  std::optional<Rect> content;
  if (box.layer == LayoutBox::Layer::content && (box.paragraph || box.symbolInk))
    content = box.frame;
  for (const LayoutBox& child : box.children) {
    const auto inner = drawnContent(child);
    if (!inner) continue;
    if (!content) {
      content = inner;
      continue;
    }
    // The union is built from corners, since adding widths would count an overlap twice: frames
    // from x 10 to 30 and from 20 to 50 give x 10 and width 50 - 10 = 40.
    const double x0 = std::min(content->minX(), inner->minX());
    const double y0 = std::min(content->minY(), inner->minY());
    content = Rect{{x0, y0},
                   {std::max(content->maxX(), inner->maxX()) - x0,
                    std::max(content->maxY(), inner->maxY()) - y0}};
  }
  return content;
}

bool hasLiveBarAt(const LayoutBox& box, Date now) {
  if (const auto* bar = box.as<primitive::TimerProgress>()) {
    // The interval is half open: a bar is live at its start and no longer at its end, so it asks
    // for no further redraws from that moment.
    if (bar->interval.start <= now && now < bar->interval.end) return true;
  }
  for (const auto& child : box.children) {
    if (hasLiveBarAt(child, now)) return true;
  }
  return false;
}

Properties rectangle(const Rect& rect) {
  return Properties{{"x", rect.minX()},
                    {"y", rect.minY()},
                    {"width", rect.size.width},
                    {"height", rect.size.height}};
}

std::string familyName(WidgetFamily family) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when a family is added. Unknown families fall through to the plain name.
  switch (family) {
    case WidgetFamily::systemSmall:
      return "Small widget";
    case WidgetFamily::systemMedium:
      return "Medium widget";
    case WidgetFamily::systemLarge:
      return "Large widget";
    case WidgetFamily::accessoryCircular:
      return "Circular lock screen widget";
    case WidgetFamily::accessoryRectangular:
      return "Rectangular lock screen widget";
    case WidgetFamily::accessoryInline:
      return "Inline lock screen widget";
    case WidgetFamily::unknown:
      break;
  }
  return "Widget";
}

// Pages at a few zooms at once are served from memory; a page that asks for
// every scale there is costs no more than that.
constexpr std::size_t kScalesKept = 4;

// "#rrggbb", for a style sheet.
std::string cssColor(const RGBAColor& color) {
  // Eight bytes hold '#', six digits and the closing zero. Clamping before scaling keeps each
  // channel within 0 to 255 and so within two digits: 0.5 becomes 127.5, rounds to 128 and prints
  // as "80".
  char text[8];
  const auto byte = [](double value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
  };
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(color.red), byte(color.green),
                byte(color.blue));
  return text;
}

double unixMilliseconds(Date date) { return std::round(date.timeIntervalSince1970() * 1000); }

}  // namespace

// pictureScale serves the calls that name no scale. finestScale sets the bitmap size viewFor asks
// for and the scale at which pictureTags looks for changes.
HomeScreen::HomeScreen(ExtensionClient& client, const DeviceGeometry& device, int pictureScale,
                       const Locale& locale, int finestScale)
    : client_(client),
      device_(device),
      scale_(pictureScale),
      finestScale_(finestScale),
      direction_(layoutDirectionOf(locale)),
      dateNames_(locale),
      shownDevices_{device.name} {}

void HomeScreen::showDevice(const DeviceGeometry& device) {
  // A device already shown does not raise the version. Its name must be one that
  // DeviceGeometry::named finds, since state and pictureTags dereference that result.
  if (shownDevices_.insert(device.name).second) ++stateVersion_;
}

void HomeScreen::note(Date now, std::string text) {
  ++stateVersion_;
  // Every line is bounded, whatever words of the extension or the host application it holds.
  if (text.size() > kLogLineBytes) text = cutWithEllipsis(text, kLogLineBytes);
  // Compared after the cut, so that a repeated long line still matches its stored form. Just the
  // newest line is looked at: A, A, B, A makes three lines, the first with its count raised.
  if (!log_.empty() && log_.back().text == text) {
    log_.back().time = now;
    ++log_.back().count;
    return;
  }
  log_.push_back({now, std::move(text)});
  // Counts lines appended, not repeats, and is not lowered when old lines are dropped.
  ++logLinesAdded_;
  while (log_.size() > kLogLength) log_.pop_front();
}

void HomeScreen::extensionFailed(Date now, const std::string& message) {
  // The first failure sets no pause. A second one at time t allows the next try at t + 2 seconds,
  // and a third then moves it on again.
  if (++failuresInARow_ > 1) retryAt_ = now.addingTimeInterval(kRetrySeconds);
  // The number rises with a new message, not with a repeated one. A successful reload clears the
  // message, so the same text afterwards counts as a new problem.
  if (extensionProblem_ != message) {
    extensionProblem_ = message;
    ++extensionProblemNumber_;
    ++stateVersion_;
  }
}

bool HomeScreen::ensureBundle(Date now) {
  // The bundle is asked for once and again after a rebuild. A failed request leaves the earlier
  // kind, families and controls in place.
  if (widgetKind_ && !restarted_) return true;
  const auto members = client_.bundle();
  if (!members) {
    note(now, "extension: " + members.error);
    extensionFailed(now, members.error);
    return false;
  }
  std::optional<std::string> kind;
  for (const auto& member : *members.value) {
    // The first widget in the announcement is the one shown; further widgets and their families
    // are passed over.
    if (member.type == ExtensionBundleMember::Type::widget && !kind) {
      kind = member.kind;
      families_ = member.families;
    }
  }
  widgetKind_ = kind;
  if (!widgetKind_) {
    note(now, "extension: the bundle offers no widget");
    extensionFailed(now, "the bundle offers no widget");
    return false;
  }
  // Controls and intents are extras: a failure is logged and the bundle still counts as read.
  // Earlier controls then stay, while the titles are cleared first and fall back to type names in
  // intentTitle.
  if (const auto controls = client_.controls()) {
    controls_ = *controls.value;
  } else {
    note(now, "extension: " + controls.error);
  }
  intentTitles_.clear();
  if (const auto intents = client_.intents()) {
    for (const auto& intent : *intents.value) intentTitles_[intent.typeName] = intent.title;
  } else {
    note(now, "extension: " + intents.error);
  }
  ++stateVersion_;
  return true;
}

void HomeScreen::refresh(Date now, bool sharedStateChanged) {
  // A publish shows that the host application runs again.
  if (sharedStateChanged && appAway_) {
    appAway_ = false;
    ++stateVersion_;
  }
  // A restarted extension keeps none of the entries it gave before.
  const bool stale = timeline_ && !client_.keeps(timeline_->entries.front());
  // The front entry read above relies on a rule kept further down: a timeline is stored only when
  // it has entries.
  const bool due =
      !timeline_ || restarted_ || stale || (reloadAt_ && now >= *reloadAt_) || sharedStateChanged;
  // While the extension is not available the old timeline stays in place, and callers go on
  // drawing from it.
  if (!due || !extensionAvailable(now)) return;
  if (!ensureBundle(now)) return;
  // The conditions are tested in order of precedence, so the very first load is called that even
  // if the extension was also rebuilt.
  const std::string reason = !timeline_           ? "first timeline"
                             : restarted_         ? "the extension was rebuilt"
                             : sharedStateChanged ? "the host application published"
                             : stale              ? "the extension restarted"
                                                  : "the reload date passed";
  // One family's timeline serves them all: viewFor sends its front entry together with whichever
  // family it needs.
  const auto timeline = client_.timeline(*widgetKind_, WidgetFamily::systemMedium);
  // An empty timeline counts as a failure, because state, viewFor and the check for staleness all
  // take the front entry without looking.
  if (!timeline || timeline.value->entries.empty()) {
    const std::string error = timeline ? "no entries" : timeline.error;
    note(now, "reload (" + reason + ") failed: " + error);
    extensionFailed(now, error);
    return;
  }
  // Nothing shown is replaced before this point, so every failure above leaves the earlier entry
  // whole. From here on the new entry, its number and the emptied caches must change together, or
  // a tag would name a picture of another entry.
  timeline_ = *timeline.value;
  ++entryGeneration_;
  restarted_ = false;
  retryAt_.reset();
  failuresInARow_ = 0;
  if (extensionProblem_) extensionProblem_.reset();
  // lastGoodPictures_ is deliberately not cleared with these: widgetPicture falls back on it when
  // a view of the new entry cannot be had.
  views_.clear();
  drawn_.clear();
  // A policy without a date leaves this empty, and then no reload comes from the passing of time
  // alone.
  reloadAt_ = timeline_->policy.date();
  // The title is the host application's, cut by the extension: printable on a terminal.
  const std::string title = quotedForLog(timeline_->entries.front().title, kLogLineBytes);
  note(now, "reload (" + reason + "): " + title + ", next at " +
                (reloadAt_ ? reloadAt_->toString() : std::string("no date")));
}

void HomeScreen::extensionReplaced(Date now) {
  (void)client_.close();
  // What is shown stays until the new process has given its own bundle and timeline.
  restarted_ = true;
  // A pause earned by the old executable must not hold up the rebuilt one, so refresh may ask it
  // at once.
  retryAt_.reset();
  note(now, "the extension was rebuilt: restarting it");
  refresh(now, false);
}

const View* HomeScreen::viewFor(WidgetFamily family, Date now) {
  // This can replace the timeline and clear views_, so it has to come before the lookup. The
  // pointer returned leads into views_ and lasts until the next such reload.
  refresh(now, false);
  if (!timeline_) return nullptr;
  // A view already held is given out even during a retry pause; availability matters just for a
  // new request.
  if (const auto found = views_.find(family); found != views_.end()) return &found->second;
  if (!extensionAvailable(now)) return nullptr;
  // Its bitmaps are made for the finest picture asked of the screen's device.
  const auto view = client_.view(*widgetKind_, family, timeline_->entries.front(),
                                 ExtensionDisplay::of(device_.family(family), finestScale_));
  if (!view) {
    note(now, std::string("view of ") + std::string(toString(family)) + ": " + view.error);
    extensionFailed(now, view.error);
    return nullptr;
  }
  return &views_.emplace(family, *view.value).first->second;
}

HomeScreen::Drawn* HomeScreen::drawnFor(WidgetFamily family, const DeviceGeometry& device,
                                        Date now) {
  // Called before drawn_ is searched, because the refresh inside may empty that map; a tree found
  // earlier could be gone by then.
  const View* view = viewFor(family, now);
  if (view == nullptr) return nullptr;
  const DrawnKey key{family, device.name};
  if (const auto found = drawn_.find(key); found != drawn_.end()) return &found->second;
  return &drawn_
              .emplace(key,
                       Drawn{WidgetRenderTree(family, *view, device, measurer_, direction_), {}})
              .first->second;
}

std::optional<Data> HomeScreen::widgetPicture(WidgetFamily family, Date now) {
  return widgetPicture(family, device_, scale_, now);
}

std::optional<Data> HomeScreen::widgetPicture(WidgetFamily family, const DeviceGeometry& device,
                                              double scale, Date now,
                                              WallpaperAppearance wallpaper) {
  const bool onLockScreen = device.family(family).isAccessory;
  // At home the picture is the same on either wallpaper.
  if (!onLockScreen) wallpaper = WallpaperAppearance::dark;
  const PictureKey key{family, device.name, scale, wallpaper};
  // Done before the writer and picture for this key are made. The scale asked for moves to the
  // front, so it is not the one dropped.
  keepScale(DrawnKey{family, device.name}, scale);
  if (Drawn* drawn = drawnFor(family, device, now)) {
    DrawnStep step = drawn->tree.drawnStep(now, scale);
    auto& picture = drawn->pictures[{scale, wallpaper}];
    // A new map slot holds an empty picture and is drawn at once. Later calls draw again only when
    // the step differs, so many values of `now` can share one picture.
    if (picture.second.empty() || picture.first != step) {
      // The page draws its own lock screen behind the accessories and controls.
      const PictureStyle style(
          Backdrop::transparent, std::nullopt,
          onLockScreen ? std::optional(backdropBehind(device, family, wallpaper)) : std::nullopt);
      picture = {std::move(step), drawn->tree.renderPNG(scale, now, style, pictureWriters_[key])};
    }
    // Kept apart from the tree's own pictures, which vanish with the next timeline.
    lastGoodPictures_[key] = picture.second;
    return picture.second;
  }
  // Reached when there is no tree to draw from. The page then keeps the last picture made for this
  // same family, device, scale and wallpaper, and gets nothing if there was none.
  if (const auto last = lastGoodPictures_.find(key); last != lastGoodPictures_.end())
    return last->second;
  return std::nullopt;
}

void HomeScreen::keepScale(const DrawnKey& slot, double scale) {
  auto& recent = recentScales_[slot];
  // Removing the scale before putting it in front keeps it listed once and orders the list by last
  // use. With 1, 2, 3 and 4 asked in turn, then 1 again, a request for 5 drops 2.
  std::erase(recent, scale);
  recent.push_front(scale);
  if (recent.size() <= kScalesKept) return;
  const double oldest = recent.back();
  recent.pop_back();
  // Scales are listed per family and device, not per wallpaper, so both wallpapers' pictures go.
  // Erasing a key that was never stored does nothing.
  for (const WallpaperAppearance wallpaper :
       {WallpaperAppearance::dark, WallpaperAppearance::light}) {
    const PictureKey key{slot.first, slot.second, oldest, wallpaper};
    pictureWriters_.erase(key);
    lastGoodPictures_.erase(key);
    if (const auto drawn = drawn_.find(slot); drawn != drawn_.end())
      drawn->second.pictures.erase({oldest, wallpaper});
  }
}

const BackdropColors& HomeScreen::backdropAt(const DeviceGeometry& device, const std::string& place,
                                             Rect frame, WallpaperAppearance wallpaper) {
  const auto key = std::make_tuple(device.name, place, wallpaper);
  if (const auto found = backdrops_.find(key); found != backdrops_.end()) return found->second;
  const Size screen{device.screenWidthPoints, device.screenHeightPoints};
  return backdrops_.emplace(key, lockScreenBackdrop(screen, frame, wallpaper)).first->second;
}

const BackdropColors& HomeScreen::backdropBehind(const DeviceGeometry& device, WidgetFamily family,
                                                 WallpaperAppearance wallpaper) {
  const LockScreenLayout layout = LockScreenLayout::of(device, controls_.size(), direction_);
  // The inline accessory shares the date's line: what lies behind it is that line.
  const Rect frame = family == WidgetFamily::accessoryCircular      ? layout.circular
                     : family == WidgetFamily::accessoryRectangular ? layout.rectangular
                                                                    : layout.dateLine;
  return backdropAt(device, std::string(toString(family)), frame, wallpaper);
}

std::optional<Data> HomeScreen::controlPicture(std::size_t index) {
  return controlPicture(index, device_, scale_);
}

std::optional<Data> HomeScreen::controlPicture(std::size_t index, const DeviceGeometry& device,
                                               double scale, WallpaperAppearance wallpaper) {
  // Valid indexes run from 0 to one less than the number of controls, so without controls every
  // index gives nothing.
  if (index >= controls_.size()) return std::nullopt;
  const auto& control = controls_[index];
  const Rect place = LockScreenLayout::of(device, controls_.size(), direction_).controls.at(index);
  return renderControlPNG(
      control.label, scale, controlsKept_, device,
      PictureStyle(Backdrop::transparent, std::nullopt,
                   backdropAt(device, "control " + std::to_string(index), place, wallpaper)));
}

void HomeScreen::delivered(const AppDelivery& delivery, const DeliveryOutcome& outcome, Date now) {
  // Only notListening marks the application as away; any other outcome clears the mark, whatever
  // else it reports.
  const bool away = outcome.status == DeliveryOutcome::Status::notListening;
  if (away != appAway_) {
    appAway_ = away;
    ++stateVersion_;
  }
  note(now, delivery.subject + ": " + describe(outcome));
}

TapOutcome HomeScreen::nothingDelivered(TapOutcome::Result result, std::string words, Date now) {
  // The log takes a copy first, since the words are moved into the result on the next line.
  note(now, words);
  return {result, std::nullopt, std::move(words)};
}

TapOutcome HomeScreen::runIntent(const std::string& typeName, Date now) {
  // The intent runs in the extension before anything is addressed to the host application, so a
  // failed run leaves no message to send.
  const auto performed = client_.perform(typeName);
  if (!performed) {
    extensionFailed(now, performed.error);
    return nothingDelivered(TapOutcome::Result::widgetFailed,
                            "intent " + typeName + ": the extension failed: " + performed.error,
                            now);
  }
  // A completed run ends the row of failures, so a single failure after it sets no new pause.
  failuresInARow_ = 0;
  return {TapOutcome::Result::deliver,
          AppDelivery{"intent " + typeName,
                      [typeName] { return IntentDeliveryClient::deliverIntent(typeName); }},
          {}};
}

TapOutcome HomeScreen::tapWidget(WidgetFamily family, Point point, Date now) {
  return tapWidget(family, device_, point, now);
}

TapOutcome HomeScreen::tapWidget(WidgetFamily family, const DeviceGeometry& device, Point point,
                                 Date now, const std::optional<std::string>& seenTag) {
  const std::string where = "tap on " + std::string(toString(family));
  // This may load a new timeline, so the tag is compared with the number as it stands afterwards:
  // a tap that itself sets off a reload is found stale.
  const Drawn* drawn = drawnFor(family, device, now);
  if (drawn == nullptr)
    return nothingDelivered(TapOutcome::Result::noButton, where + ": nothing is drawn there yet",
                            now);
  // A tag starts with the entry's number: the layout the tap was aimed at.
  if (seenTag && seenTag->substr(0, seenTag->find('-')) != std::to_string(entryGeneration_)) {
    // With entry number 7, the tags "7" and "7-123" both pass and "6-123" ends here. The part
    // after the dash is not compared, so a live bar that moved on does not refuse a tap.
    return nothingDelivered(TapOutcome::Result::stale,
                            where + ": the widget changed before the tap arrived", now);
  }
  const auto hit = hitTest(drawn->tree.layout(), point);
  if (!hit)
    return nothingDelivered(TapOutcome::Result::noButton, where + ": nothing to do there", now);
  if (hit->kind == HitTestResult::Kind::intent) return runIntent(hit->value, now);
  return openingURL(hit->value);
}

TapOutcome HomeScreen::openWidget(WidgetFamily family, const DeviceGeometry& device, Date now) {
  const Drawn* drawn = drawnFor(family, device, now);
  // Accessories do not open the application this way, even when their layout carries an address.
  if (drawn == nullptr || device.family(family).isAccessory || !drawn->tree.layout().widgetURL) {
    return nothingDelivered(TapOutcome::Result::noButton,
                            "open " + std::string(toString(family)) + ": nothing to do there", now);
  }
  return openingURL(*drawn->tree.layout().widgetURL);
}

TapOutcome HomeScreen::tapControl(std::size_t index, Date now) {
  if (index >= controls_.size()) {
    return nothingDelivered(TapOutcome::Result::noButton, "tap on a control that does not exist",
                            now);
  }
  return runIntent(controls_[index].intentTypeName, now);
}

const WidgetRenderTree* HomeScreen::renderTree(WidgetFamily family, const DeviceGeometry& device,
                                               Date now) {
  const Drawn* drawn = drawnFor(family, device, now);
  return drawn == nullptr ? nullptr : &drawn->tree;
}

std::optional<HomeScreen::Face> HomeScreen::face(WidgetFamily family, const DeviceGeometry& device,
                                                 Date now) {
  const Drawn* drawn = drawnFor(family, device, now);
  if (drawn == nullptr) return std::nullopt;
  std::vector<std::string> texts;
  collectTexts(drawn->tree.layout().root, texts);
  Face shown{familyName(family), !device.family(family).isAccessory, {}};
  // The texts A and B give "Small widget: A, B"; without texts the family's name stands alone.
  for (std::size_t i = 0; i < texts.size(); ++i) shown.label += (i == 0 ? ": " : ", ") + texts[i];
  for (const ButtonTarget& button : buttonTargets(drawn->tree.layout())) {
    shown.buttons.push_back(
        Button{button.intent, intentTitle(button.intent), button.frame, button.target});
  }
  return shown;
}

std::string HomeScreen::intentTitle(const std::string& typeName) const {
  const auto found = intentTitles_.find(typeName);
  return found != intentTitles_.end() ? found->second : typeName;
}

bool HomeScreen::hasLiveBar(Date now) const {
  // Only trees already drawn are searched; the search itself neither asks the extension nor draws.
  for (const auto& [key, drawn] : drawn_) {
    if (hasLiveBarAt(drawn.tree.layout().root, now)) return true;
  }
  return false;
}

Properties HomeScreen::state(Date now) {
  // Comes before the entry's texts are copied, so a reload that is due already shows in them.
  refresh(now, false);
  // The keys are present even before the first timeline, with empty values, and an empty reloadAt
  // means that no date is set.
  Properties state{{"hasEntry", timeline_.has_value()},
                   {"title", ""},
                   {"subtitle", ""},
                   {"status", Properties::array()},
                   {"reloadAt", reloadAt_ ? reloadAt_->toString() : ""}};
  if (timeline_) {
    const ExtensionTimelineEntry& entry = timeline_->entries.front();
    state["title"] = entry.title;
    state["subtitle"] = entry.subtitle;
    state["status"] = entry.status;
  }
  Properties devices = Properties::object();
  for (const std::string& name : shownDevices_) {
    const DeviceGeometry& device = *DeviceGeometry::named(name);
    Properties families = Properties::object();
    for (const WidgetFamily family : families_) {
      const auto shown = face(family, device, now);
      // A family that cannot be drawn is left out of its device, and the rest of the state is
      // still sent.
      if (!shown) continue;
      Properties buttons = Properties::array();
      for (const Button& button : shown->buttons) {
        buttons.push_back(Properties{{"intent", button.intent},
                                     {"label", button.label},
                                     {"frame", rectangle(button.frame)},
                                     {"target", rectangle(button.target)}});
      }
      const FamilyGeometry& geometry = device.family(family);
      Properties info{{"label", shown->label},
                      {"width", geometry.widthPoints},
                      {"height", geometry.heightPoints},
                      {"opensApp", shown->opensApp},
                      {"buttons", std::move(buttons)}};
      // The inline accessory follows the date in its line: the page places what it draws.
      if (const auto content = drawnContent(renderTree(family, device, now)->layout().root))
        info["content"] = rectangle(*content);
      families[std::string(toString(family))] = std::move(info);
    }
    const LockScreenLayout lock = LockScreenLayout::of(device, controls_.size(), direction_);
    Properties controlPlaces = Properties::array();
    for (const Rect& place : lock.controls) controlPlaces.push_back(rectangle(place));
    // The page's own texts there, its date and clock, take the tone the host draws in there.
    Properties tones = Properties::object();
    for (const WallpaperAppearance wallpaper :
         {WallpaperAppearance::dark, WallpaperAppearance::light}) {
      tones[std::string(toString(wallpaper))] = Properties{
          {"dateLine", cssColor(vibrantTone(backdropAt(device, "date", lock.dateLine, wallpaper)))},
          {"clock", cssColor(vibrantTone(backdropAt(device, "clock", lock.clock, wallpaper)))}};
    }
    devices[name] =
        Properties{{"width", device.screenWidthPoints},
                   {"height", device.screenHeightPoints},
                   {"controlWidth", device.control.widthPoints()},
                   {"families", std::move(families)},
                   {"lockScreen", Properties{{"dateLine", rectangle(lock.dateLine)},
                                             {"clock", rectangle(lock.clock)},
                                             {"accessoryCircular", rectangle(lock.circular)},
                                             {"accessoryRectangular", rectangle(lock.rectangular)},
                                             {"controls", std::move(controlPlaces)},
                                             {"tones", std::move(tones)}}}};
  }
  state["devices"] = std::move(devices);
  // The device the page shows until its user picks one.
  state["device"] = device_.name;
  // The host's language's direction: right to left, the page mirrors its screens.
  state["direction"] = direction_ == LayoutDirection::rightToLeft ? "rtl" : "ltr";
  Properties controls = Properties::array();
  for (const auto& control : controls_) {
    controls.push_back({{"kind", control.kind},
                        {"displayName", control.displayName},
                        {"label", intentTitle(control.intentTypeName)}});
  }
  state["controls"] = std::move(controls);
  const LockScreenClock clock = lockScreenClock(now, dateNames_);
  state["clock"] =
      Properties{{"time", clock.time}, {"date", clock.date}, {"shortDate", clock.shortDate}};
  Properties problems = Properties::object();
  // The key is there only while a problem stands. Its number lets a reader tell a new problem from
  // one it has already seen.
  if (extensionProblem_) {
    problems["extension"] =
        Properties{{"number", extensionProblemNumber_}, {"message", *extensionProblem_}};
  }
  std::error_code error;
  // Either sign is enough: the last delivery found nobody listening, or the socket's path does not
  // exist. The error_code overload does not throw and gives false on an error, which then also
  // reads as away.
  problems["appAway"] = appAway_ || !std::filesystem::exists(IntentDeliverySocket::path(), error);
  state["problems"] = std::move(problems);
  Properties log = Properties::array();
  for (const auto& entry : log_) {
    log.push_back(
        {{"time", unixMilliseconds(entry.time)}, {"text", entry.text}, {"count", entry.count}});
  }
  state["log"] = std::move(log);
  return state;
}

Properties HomeScreen::pictureTags(Date now) {
  refresh(now, false);
  Properties tags = Properties::object();
  for (const std::string& name : shownDevices_) {
    for (const WidgetFamily family : families_) {
      const Drawn* drawn = drawnFor(family, *DeviceGeometry::named(name), now);
      if (drawn == nullptr) continue;
      // At the finest scale: a step that changes any picture changes the tag.
      std::string step;
      // Each bar adds its fill end and label, with separators, so that neighbouring values cannot
      // run together into the same text.
      for (const LiveBarStep& bar : drawn->tree.drawnStep(now, finestScale_)) {
        step += std::to_string(bar.fillEnd) + ":" + bar.label + ";";
      }
      // Entry 7 without live bars is tagged "7", with them "7-" and a hash. tapWidget reads the
      // part before the dash, so the number must stay first. std::hash is promised to agree only
      // within one run of the program.
      tags[name][std::string(toString(family))] =
          std::to_string(entryGeneration_) +
          (step.empty() ? "" : "-" + std::to_string(std::hash<std::string>{}(step)));
    }
  }
  return tags;
}

Date HomeScreen::nextChange(Date now) const {
  // The clock's next minute.
  const double seconds = now.timeIntervalSince1970();
  // Adding one after rounding down keeps the result later than `now`: 125 seconds gives 180, and
  // exactly 120 gives 180 too.
  Date next = Date::fromUnixTime((std::floor(seconds / 60) + 1) * 60);
  const auto sooner = [&next](Date candidate) {
    if (candidate < next) next = candidate;
  };
  // A live bar needs a look each second: 125.4 gives 126.
  if (hasLiveBar(now)) sooner(Date::fromUnixTime(std::floor(seconds) + 1));
  // Dates already past are skipped. A reload that is due but keeps failing would otherwise wake
  // the caller over and over without a pause; the retry date below covers that case.
  if (reloadAt_ && *reloadAt_ > now) sooner(*reloadAt_);
  if (retryAt_ && *retryAt_ > now) sooner(*retryAt_);
  return next;
}

}  // namespace platform
