/*
 * Keeps one extension client per language and draws the workbench's lists and pictures from what
 * that client last reported. `entries`, `widgetPicture` and `controlPicture` all start at
 * `inLocale`, which starts the client on first use and fills the kept kind, families, controls and
 * timeline. `entries` asks the extension anew each time, while the pictures reuse what is kept, so
 * a picture normally matches the list fetched before it. Failures come back as an empty result,
 * and only `entries` passes the reason on.
 */
#include "widget-host/screen/Workbench.h"

#include <algorithm>

#include "platform/toolkit/LayoutDirection.h"
#include "widget-host/geometry/LockScreenLayout.h"
#include "widget-host/paint/WidgetPicture.h"

namespace platform {
namespace {

// The workbench's pictures are @2x, drawn at half size by the page.
constexpr int kPictureScale = 2;
// Without a reload date, how long after its last entry a timeline is shown: a live bar's while.
constexpr double kShownAfterLastEntry = 300;

// The entry of a timeline that shows at `at`: the last one dated at or before it, else the first.
const ExtensionTimelineEntry& entryAt(const ExtensionTimeline& timeline, Date at) {
  // Entries must be in date order and there must be at least one. With entries dated 10, 20 and
  // 30, `at` 20 finds 30 and steps back to 20, `at` 40 finds the end and steps back to 30, and
  // `at` 5 finds the first itself, which has nothing before it to step back to.
  const auto later =
      std::find_if(timeline.entries.begin(), timeline.entries.end(),
                   [at](const ExtensionTimelineEntry& entry) { return entry.date > at; });
  return later == timeline.entries.begin() ? timeline.entries.front() : *std::prev(later);
}

// What lies behind a place of the lock screen on that wallpaper, for a vibrant picture's tone.
BackdropColors behind(const DeviceGeometry& device, Rect frame, WallpaperAppearance wallpaper) {
  return lockScreenBackdrop(Size{device.screenWidthPoints, device.screenHeightPoints}, frame,
                            wallpaper);
}

}  // namespace

const std::vector<std::string>& Workbench::locales() {
  static const std::vector<std::string> kLocales{"en", "de", "fr", "es", "ja", "ar", "he"};
  return kLocales;
}

// The pointer returned points into `locales_`, a std::map, so it stays good when other languages
// are added later. On null, `error` holds the reason.
Workbench::InLocale* Workbench::inLocale(const std::string& locale, bool afresh,
                                         std::string& error) {
  // This check has to come first: the name goes on to `Locale::fromName`, whose result is
  // dereferenced untested, and each new name starts a client.
  if (std::find(locales().begin(), locales().end(), locale) == locales().end()) {
    error = "unknown locale";
    return nullptr;
  }
  auto found = locales_.find(locale);
  if (found == locales_.end()) {
    // The client enters the map before it has answered anything, so after a failure below the next
    // call asks the same client again instead of starting another.
    found =
        locales_
            .emplace(locale,
                     InLocale{startExtension_(*Locale::fromName(locale)), {}, {}, {}, std::nullopt})
            .first;
  }
  InLocale& shown = found->second;
  if (!afresh && shown.timeline) return &shown;
  const auto members = shown.client.bundle();
  // Controls are asked for only once the bundle has come. Otherwise an empty result of the same
  // type stands in, and the bundle's own error is the one reported.
  const auto controls = members ? shown.client.controls() : decltype(shown.client.controls()){};
  if (!members || !controls) {
    error = members ? controls.error : members.error;
    return nullptr;
  }
  // The first widget with a family is taken. One without families is passed over because
  // `families.front()` is read below.
  const auto widget =
      std::find_if(members.value->begin(), members.value->end(), [](const auto& member) {
        return member.type == ExtensionBundleMember::Type::widget && !member.families.empty();
      });
  if (widget == members.value->end()) {
    error = "the extension offers no widget";
    return nullptr;
  }
  shown.kind = widget->kind;
  shown.families = widget->families;
  shown.controls = *controls.value;
  auto timeline = shown.client.timeline(shown.kind, shown.families.front());
  if (!timeline || timeline.value->entries.empty()) {
    error = timeline ? "the timeline has no entry" : timeline.error;
    // Kind, families and controls are already the new ones here, so an old timeline must not stay
    // beside them. With none kept, the next call asks again even when `afresh` is false.
    shown.timeline.reset();
    return nullptr;
  }
  shown.timeline = *std::move(timeline.value);
  return &shown;
}

std::optional<Properties> Workbench::entries(const std::string& locale, std::string& error) {
  const InLocale* shown = inLocale(locale, true, error);
  if (shown == nullptr) return std::nullopt;
  Properties families = Properties::array();
  for (const WidgetFamily family : shown->families) families.push_back(toString(family));
  Properties controls = Properties::array();
  for (const ExtensionControl& control : shown->controls) controls.push_back(control.displayName);
  Properties entries = Properties::array();
  for (const ExtensionTimelineEntry& entry : shown->timeline->entries) {
    entries.push_back(Properties{{"date", entry.date.timeIntervalSinceReferenceDate()},
                                 {"title", entry.title},
                                 {"subtitle", entry.subtitle}});
  }
  // The scrubber runs to the reload date: what shows until the extension is asked again.
  const ExtensionTimeline& timeline = *shown->timeline;
  const Date until = timeline.policy.date().value_or(
      timeline.entries.back().date.addingTimeInterval(kShownAfterLastEntry));
  // The end never lies before the last entry. With a last entry at 1000, a reload date of 900
  // gives 1000, and no reload date gives 1300.
  return Properties{
      {"families", families},
      {"controls", controls},
      {"entries", entries},
      {"until", std::max(until, timeline.entries.back().date).timeIntervalSinceReferenceDate()}};
}

std::optional<Data> Workbench::widgetPicture(const std::string& locale, WidgetFamily family,
                                             const DeviceGeometry& device,
                                             std::optional<RenderingMode> mode,
                                             WallpaperAppearance wallpaper, Date at) {
  std::string error;
  InLocale* shown = inLocale(locale, false, error);
  if (shown == nullptr) return std::nullopt;
  // A restarted extension no longer knows the entries it gave: they are asked for again.
  if (!shown->client.keeps(entryAt(*shown->timeline, at))) shown = inLocale(locale, true, error);
  // Tested after the possible second `inLocale`, since asking afresh can fail and can also replace
  // the families.
  if (shown == nullptr ||
      std::find(shown->families.begin(), shown->families.end(), family) == shown->families.end())
    return std::nullopt;
  const FamilyGeometry& geometry = device.family(family);
  // The entry is looked up again rather than remembered from the test above, because a refresh
  // replaces the timeline it would refer to.
  const auto view = shown->client.view(shown->kind, family, entryAt(*shown->timeline, at),
                                       ExtensionDisplay::of(geometry, kPictureScale));
  if (!view) return std::nullopt;
  const LayoutDirection direction = layoutDirectionOf(*Locale::fromName(locale));
  std::optional<BackdropColors> over;
  // Only accessory families get backdrop colors, and for the others `over` stays empty. The number
  // of controls and the reading direction both go into the layout, and an accessory that is
  // neither circular nor rectangular takes the date line's place.
  if (geometry.isAccessory) {
    const LockScreenLayout layout = LockScreenLayout::of(device, shown->controls.size(), direction);
    over = behind(device,
                  family == WidgetFamily::accessoryCircular      ? layout.circular
                  : family == WidgetFamily::accessoryRectangular ? layout.rectangular
                                                                 : layout.dateLine,
                  wallpaper);
  }
  return renderWidgetPNG(*view.value, family, kPictureScale, at, device,
                         PictureStyle(Backdrop::transparent, mode, over), direction);
}

std::optional<Data> Workbench::controlPicture(const std::string& locale, std::size_t index,
                                              const DeviceGeometry& device,
                                              std::optional<RenderingMode> mode,
                                              WallpaperAppearance wallpaper) {
  std::string error;
  const InLocale* shown = inLocale(locale, false, error);
  // The index is checked against the kept controls before it is used twice below, for the label
  // and for the frame in the layout.
  if (shown == nullptr || index >= shown->controls.size()) return std::nullopt;
  const LockScreenLayout layout = LockScreenLayout::of(
      device, shown->controls.size(), layoutDirectionOf(*Locale::fromName(locale)));
  // `controlsKept_` is one cache for the whole workbench, handed to every control drawing whatever
  // the language or device.
  return renderControlPNG(shown->controls[index].label, kPictureScale, controlsKept_, device,
                          PictureStyle(Backdrop::transparent, mode,
                                       behind(device, layout.controls.at(index), wallpaper)));
}

}  // namespace platform
