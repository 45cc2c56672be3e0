#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/toolkit/Styles.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/paint/CanvasCache.h"
#include "widget-host/paint/LockScreenWallpaper.h"
#include "widget-host/paint/RenderingMode.h"
#include "widget-host/process/ExtensionClient.h"

namespace platform {

// The fields of the now-playing record the workbench edits in place.
struct WorkbenchRecord {
  struct Track {
    std::string title;
    std::string artist;
  };
  std::string title;
  std::string artist;
  bool playing = false;
  double elapsed = 0;  // seconds into the track, at the moment of publishing
  std::vector<Track> queue;
};

// What the workbench's edits are written with, as a host application writes them: nothing when the
// write landed, else why it did not.
struct WorkbenchPublisher {
  std::function<std::optional<std::string>(const WorkbenchRecord&)> record;
  // The cover's bytes, already known to be an image the widget can show.
  std::function<std::optional<std::string>(const Data&)> cover;
};

// The preview workbench behind `serve`: every family and control drawn from the extension's
// real timeline at any of its entries' dates, in any rendering mode, on either wallpaper, on
// any device, in any of the widget's languages. Each language has an extension process of its
// own (its texts are the extension's), started when first asked for.
class Workbench {
 public:
  // The languages offered: the widget's own and its translations.
  static const std::vector<std::string>& locales();

  explicit Workbench(std::function<ExtensionClient(const Locale&)> startExtension)
      : startExtension_(std::move(startExtension)) {}

  // Asks the extension in `locale` (one of `locales()`) afresh for its families, controls and
  // timeline: {"families": [...], "controls": [...], "entries": [{"date", "title",
  // "subtitle"}...], "until": the reload date}. Nothing (and why in `error`) when the extension
  // fails.
  std::optional<Properties> entries(const std::string& locale, std::string& error);
  // A family's picture at `at`: the entry of its timeline current then, drawn at that moment, in
  // `mode` (none: the family's own) for the wallpaper behind its place.
  std::optional<Data> widgetPicture(const std::string& locale, WidgetFamily family,
                                    const DeviceGeometry& device, std::optional<RenderingMode> mode,
                                    WallpaperAppearance wallpaper, Date at);
  std::optional<Data> controlPicture(const std::string& locale, std::size_t index,
                                     const DeviceGeometry& device,
                                     std::optional<RenderingMode> mode,
                                     WallpaperAppearance wallpaper);

 private:
  struct InLocale {
    ExtensionClient client;
    std::string kind;
    std::vector<WidgetFamily> families;
    std::vector<ExtensionControl> controls;
    // The widget's timeline, the same for every family (the extension keeps only its latest).
    std::optional<ExtensionTimeline> timeline;
  };
  // The extension in that language with its bundle and timeline, asked for when there is none.
  InLocale* inLocale(const std::string& locale, bool afresh, std::string& error);

  std::function<ExtensionClient(const Locale&)> startExtension_;
  std::map<std::string, InLocale> locales_;
  CanvasCache controlsKept_;
};

}  // namespace platform
