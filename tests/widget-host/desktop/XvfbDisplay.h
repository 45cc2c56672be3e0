#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngComparison.h"

// Xlib's display, declared as Xlib does: its header's macros stay out of the tests.
typedef struct _XDisplay Display;  // NOLINT(bugprone-reserved-identifier)

namespace testsupport {

// A display server of the test's own: Xvfb on the first free display number,
// with no window manager and no compositor, ended with the test. DISPLAY
// names it for the programs the test starts from then on.
class XvfbDisplay {
 public:
  // Throws when Xvfb is missing or does not start.
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  const std::string& name() const { return name_; }
  // The shown top-level window of a process, once it has one (within five seconds).
  std::optional<unsigned long> windowOf(pid_t pid);
  // The window's pixels as the screen shows them, alpha 255.
  DecodedPng capture(unsigned long window);
  // The names of the window's _NET_WM_STATE atoms.
  std::vector<std::string> windowStates(unsigned long window);
  // The window's place on the screen, in pixels.
  struct Place {
    int x, y, width, height;
  };
  Place placeOf(unsigned long window);
  // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
  void askToClose(unsigned long window);
  // Paints the screen's background (the desktop under every window) in one colour, 0xRRGGBB.
  void paintBackground(unsigned long rgb);
  // The screen's pixels in a rectangle, alpha 255.
  DecodedPng captureScreen(Place area);

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
  Display* display_ = nullptr;
};

}  // namespace testsupport
