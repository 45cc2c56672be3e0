#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/host/geometry/DeviceGeometry.h"
#include "platform/host/geometry/Point.h"
#include "platform/host/layout/LayoutTree.h"
#include "platform/host/paint/WidgetRenderTree.h"
#include "platform/host/process/ExtensionClient.h"
#include "platform/host/text/PangoTextMeasurer.h"

namespace platform {

// The live home screen behind `widget-host serve`: it keeps the extension's
// current timeline, asks for a new one when the reload date passes or the
// shared state changes, draws every family at the moment it is asked, and
// turns taps into intents or the deep link. Everything that happens is logged.
class HomeScreen {
 public:
  struct LogEntry {
    Date time;
    std::string text;
  };

  HomeScreen(ExtensionClient& client, const DeviceGeometry& device, int pictureScale);

  // Asks for a new timeline when there is none yet, when its reload date has
  // passed, or when `sharedStateChanged`.
  void refresh(Date now, bool sharedStateChanged);
  // The family's picture at `now`; while the extension fails, the last good one.
  std::optional<Data> widgetPicture(WidgetFamily family, Date now);
  // A control widget's picture, by its place in the bundle.
  std::optional<Data> controlPicture(std::size_t index);
  // A tap at a point (in points) of a family's widget: a button runs its
  // intent, anywhere else on a home-screen widget opens the deep link.
  void tapWidget(WidgetFamily family, Point point, Date now);
  void tapControl(std::size_t index, Date now);

  // What the page shows: the current entry, the controls, the buttons' frames and the log.
  Properties state() const;
  const std::deque<LogEntry>& log() const { return log_; }

 private:
  // A family's view of the current entry laid out once per entry, and its
  // last picture with the step it shows: a picture of the same step is reused.
  struct Drawn {
    WidgetRenderTree tree;
    std::optional<std::pair<DrawnStep, Data>> picture;
  };

  bool ensureBundle(Date now);
  Drawn* drawnFor(WidgetFamily family, Date now);
  void runIntent(const std::string& typeName, Date now);
  void note(Date now, std::string text);

  ExtensionClient& client_;
  const DeviceGeometry& device_;
  int scale_;
  PangoTextMeasurer measurer_;
  std::optional<std::string> widgetKind_;
  std::vector<WidgetFamily> families_;
  std::vector<ExtensionControl> controls_;
  std::optional<ExtensionTimeline> timeline_;
  std::optional<Date> reloadAt_;
  std::map<WidgetFamily, Drawn> drawn_;
  std::map<WidgetFamily, Data> lastGoodPictures_;
  std::deque<LogEntry> log_;
};

}  // namespace platform
