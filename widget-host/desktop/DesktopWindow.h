#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/widgets/WidgetFamily.h"
#include "widget-host/desktop/FamilyPane.h"
#include "widget-host/geometry/DeviceGeometry.h"

namespace platform {

// The window the widget lives in: no frame, not resizable, the families side
// by side in the order asked, over the desktop where the display composites
// windows, else over a dark backdrop (the page's).
class DesktopWindow {
 public:
  DesktopWindow(const std::vector<WidgetFamily>& families, const DeviceGeometry& device,
                const FamilyPane::Actions& actions);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  GtkWindow* window() const { return window_; }
  const std::vector<std::unique_ptr<FamilyPane>>& panes() const { return panes_; }
  // True when the desktop shows through the window around the widgets.
  bool seeThrough() const { return seeThrough_; }

 private:
  GtkWindow* window_;
  bool seeThrough_;
  std::vector<std::unique_ptr<FamilyPane>> panes_;
};

}  // namespace platform
