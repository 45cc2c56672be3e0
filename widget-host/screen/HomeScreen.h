#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateNames.h"
#include "platform/foundation/Locale.h"
#include "platform/imaging/PngFrameWriter.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/geometry/Point.h"
#include "widget-host/geometry/Rect.h"
#include "widget-host/layout/LayoutTree.h"
#include "widget-host/paint/LockScreenWallpaper.h"
#include "widget-host/paint/WidgetRenderTree.h"
#include "widget-host/process/ExtensionClient.h"
#include "widget-host/screen/AppDelivery.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {

// The live home screen behind `widget-host serve`: it keeps the extension's
// current timeline, asks for a new one when the reload date passes or the
// shared state changes, draws every family on every device when asked, and
// turns taps into intents or the deep link. Everything that happens is
// logged, a repeat of the last line counted on that line.
class HomeScreen {
 public:
  // A widget as a screen reader and the keyboard meet it: its spoken label,
  // and each button's intent, title, drawn frame and tap target (in points).
  struct Button {
    std::string intent;
    std::string label;
    Rect frame;
    Rect target;
  };
  struct Face {
    std::string label;
    bool opensApp = false;
    std::vector<Button> buttons;
  };

  struct LogEntry {
    Date time;  // of the latest repeat
    std::string text;
    int count = 1;
  };

  // The largest scale a page asks pictures at.
  static constexpr int kFinestPageScale = 3;

  // `device` is the one the calls without a device draw on. The widgets are
  // laid out in the direction of the host's language, `locale`, and the lock
  // screen's date is named in it. Their bitmaps come for pictures at
  // `finestScale`: a screen of one scale has them made for it.
  HomeScreen(ExtensionClient& client, const DeviceGeometry& device, int pictureScale,
             const Locale& locale = *Locale::fromName(""), int finestScale = kFinestPageScale);

  // Asks for a new timeline when there is none yet, when its reload date has
  // passed, or when `sharedStateChanged`. After a failure the extension is
  // asked again only once a short wait has passed, whatever asks.
  void refresh(Date now, bool sharedStateChanged);
  // The extension's executable was replaced: the running one is stopped and
  // the next refresh starts the new one. The last pictures stay meanwhile.
  void extensionReplaced(Date now);

  // The family's picture at `now`; while the extension fails, the last good one.
  std::optional<Data> widgetPicture(WidgetFamily family, Date now);
  // On a device at a scale (0.5...3): a page asks for as many pixels as it shows. A lock-screen
  // picture is drawn in the tone for its place on the wallpaper the page shows.
  std::optional<Data> widgetPicture(WidgetFamily family, const DeviceGeometry& device, double scale,
                                    Date now,
                                    WallpaperAppearance wallpaper = WallpaperAppearance::dark);
  // A control widget's picture, by its place in the bundle.
  std::optional<Data> controlPicture(std::size_t index);
  std::optional<Data> controlPicture(std::size_t index, const DeviceGeometry& device, double scale,
                                     WallpaperAppearance wallpaper = WallpaperAppearance::dark);
  // A tap at a point (in points) of a family's widget: a button (or its
  // enlarged target) runs its intent, anywhere else on a home-screen widget
  // opens the deep link. What the host application is to be told comes back,
  // for the caller to send and then to pass to `delivered`, or why nothing is
  // (the log says it too). With `seenTag`, the tag of the picture the tap was
  // made on, a tap on a widget whose entry has changed since is refused as
  // stale: it is never judged against a layout the user did not see.
  TapOutcome tapWidget(WidgetFamily family, Point point, Date now);
  TapOutcome tapWidget(WidgetFamily family, const DeviceGeometry& device, Point point, Date now,
                       const std::optional<std::string>& seenTag = std::nullopt);
  // The widget itself activated, as from the keyboard: the deep link of a home-screen widget.
  TapOutcome openWidget(WidgetFamily family, const DeviceGeometry& device, Date now);
  TapOutcome tapControl(std::size_t index, Date now);
  // The family's current entry laid out on a device, as every picture of it
  // is painted; null while nothing is drawn there. Valid until the next refresh.
  const WidgetRenderTree* renderTree(WidgetFamily family, const DeviceGeometry& device, Date now);
  // The family's label and buttons on a device, as the page offers them; nothing
  // while nothing is drawn there.
  std::optional<Face> face(WidgetFamily family, const DeviceGeometry& device, Date now);
  // Moves whenever a new entry is taken: what was drawn of the last one is gone.
  std::uint64_t entryGeneration() const { return entryGeneration_; }
  // How a delivery from a tap went: logged, and shown when no host application listens.
  void delivered(const AppDelivery& delivery, const DeliveryOutcome& outcome, Date now);

  // Adds a device to those the state and the tags cover (the screen's own is
  // always one): only what a page shows is laid out.
  void showDevice(const DeviceGeometry& device);
  // What the page shows: the current entry, the screen's own device, each family's
  // spoken label and buttons on each device shown, the controls, the lock screen's clock,
  // what is wrong, and the log.
  Properties state(Date now);
  // One tag per device and family, equal for as long as its picture is; lays
  // out what is not laid out yet.
  Properties pictureTags(Date now);
  // Changes with everything `state` shows but the clock.
  std::uint64_t stateVersion() const { return stateVersion_; }
  // The first moment after `now` at which a picture laid out so far, the
  // clock or the timeline may change without anything being published.
  Date nextChange(Date now) const;
  const std::deque<LogEntry>& log() const { return log_; }
  // How many lines the log has had, those dropped as it keeps the latest included.
  std::uint64_t logLinesAdded() const { return logLinesAdded_; }
  const DeviceGeometry& device() const { return device_; }
  int scale() const { return scale_; }

 private:
  // A family's view of the current entry laid out on one device once per
  // entry, and its last picture at each scale (and wallpaper) with the step it
  // shows: a picture of the same step is reused.
  struct Drawn {
    WidgetRenderTree tree;
    std::map<std::pair<double, WallpaperAppearance>, std::pair<DrawnStep, Data>> pictures;
  };
  using DrawnKey = std::pair<WidgetFamily, std::string>;
  using PictureKey = std::tuple<WidgetFamily, std::string, double, WallpaperAppearance>;

  bool ensureBundle(Date now);
  // Notes that a slot's picture was asked at `scale`; what is held of the
  // slot at the scales asked least lately, beyond a few, is let go.
  void keepScale(const DrawnKey& slot, double scale);
  bool extensionAvailable(Date now) const { return !retryAt_ || now >= *retryAt_; }
  void extensionFailed(Date now, const std::string& message);
  const View* viewFor(WidgetFamily family, Date now);
  Drawn* drawnFor(WidgetFamily family, const DeviceGeometry& device, Date now);
  TapOutcome runIntent(const std::string& typeName, Date now);
  TapOutcome nothingDelivered(TapOutcome::Result result, std::string words, Date now);
  void note(Date now, std::string text);
  bool hasLiveBar(Date now) const;
  std::string intentTitle(const std::string& typeName) const;
  // What lies behind a place of a device's lock screen (named for the cache) on the page's
  // wallpaper.
  const BackdropColors& backdropAt(const DeviceGeometry& device, const std::string& place,
                                   Rect frame, WallpaperAppearance wallpaper);
  // The same behind a lock-screen family, as the lock screen places it.
  const BackdropColors& backdropBehind(const DeviceGeometry& device, WidgetFamily family,
                                       WallpaperAppearance wallpaper);

  ExtensionClient& client_;
  const DeviceGeometry& device_;
  int scale_;  // for the calls without a scale
  int finestScale_;
  LayoutDirection direction_;
  DateNames dateNames_;
  PangoTextMeasurer measurer_;
  std::optional<std::string> widgetKind_;
  std::vector<WidgetFamily> families_;
  std::vector<ExtensionControl> controls_;
  std::map<std::string, std::string> intentTitles_;
  std::optional<ExtensionTimeline> timeline_;
  std::uint64_t entryGeneration_ = 0;
  std::optional<Date> reloadAt_;
  // Set after the extension failed twice in a row: nothing asks it again before then.
  std::optional<Date> retryAt_;
  int failuresInARow_ = 0;
  // A new executable runs: its bundle and a timeline are asked for afresh.
  bool restarted_ = false;
  std::map<WidgetFamily, View> views_;
  std::set<std::string> shownDevices_;
  std::map<DrawnKey, Drawn> drawn_;
  std::map<PictureKey, Data> lastGoodPictures_;
  // Each slot's scales, the latest asked first.
  std::map<DrawnKey, std::deque<double>> recentScales_;
  // Each slot's writer outlives the entries it draws: a new entry, as a tap
  // makes, mostly changes a few rows too.
  std::map<PictureKey, imaging::PngFrameWriter> pictureWriters_;
  // The wallpaper's colours behind each place on each device's lock screen, measured once.
  std::map<std::tuple<std::string, std::string, WallpaperAppearance>, BackdropColors> backdrops_;
  // The controls' material blurs, kept from one picture to the next.
  CanvasCache controlsKept_;
  // The extension's last failure, in its own words, with a number that changes with each new one.
  std::optional<std::string> extensionProblem_;
  std::uint64_t extensionProblemNumber_ = 0;
  bool appAway_ = false;
  std::deque<LogEntry> log_;
  std::uint64_t logLinesAdded_ = 0;
  std::uint64_t stateVersion_ = 0;
};

}  // namespace platform
