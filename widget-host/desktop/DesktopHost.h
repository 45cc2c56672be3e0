#pragma once

#include <glib.h>

#include <iosfwd>
#include <vector>

#include "platform/foundation/Locale.h"
#include "widget-host/desktop/DesktopWindow.h"
#include "widget-host/process/ExecutableWatcher.h"
#include "widget-host/process/ExtensionClient.h"
#include "widget-host/screen/DeliveryQueue.h"
#include "widget-host/screen/HomeScreen.h"
#include "widget-host/screen/SharedSuiteWatcher.h"

namespace platform {

// The home screen behind the desktop window, run by GLib's main loop: it
// draws what `serve` draws, when `serve` would (a publish, the live bar's
// next step, the reload date, a rebuilt extension), and sends taps through
// the same delivery. Between those it sleeps in the kernel.
class DesktopHost {
 public:
  // What happens is logged on `log`, a line each.
  DesktopHost(ExtensionClient& client, const DeviceGeometry& device, const Locale& locale,
              const std::vector<WidgetFamily>& families, std::ostream& log);
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  GtkWindow* window() const { return window_.window(); }
  bool seeThrough() const { return window_.seeThrough(); }
  // Draws the first pictures and shows the window.
  void start();

 private:
  static gboolean woken(gint descriptor, GIOCondition condition, gpointer self);
  static gboolean timedOut(gpointer self);
  static void scaleChanged(gpointer self);
  // Takes in whatever happened, redraws what changed and sets the next wake.
  void update();
  void tap(WidgetFamily family, Point point, std::uint64_t shownEntry);
  void open(WidgetFamily family);
  void deliver(TapOutcome outcome);
  void printLog();

  std::ostream& log_;
  std::uint64_t printed_ = 0;  // log lines printed so far
  const DeviceGeometry& device_;
  HomeScreen screen_;
  SharedSuiteWatcher watcher_;
  ExecutableWatcher extensionBinary_;
  DeliveryQueue deliveries_;
  DesktopWindow window_;
  std::uint64_t nextTicket_ = 1;
  std::uint64_t faceShown_ = 0;  // the entry generation whose labels the panes carry
  std::vector<guint> sources_;
  guint timer_ = 0;
};

}  // namespace platform
