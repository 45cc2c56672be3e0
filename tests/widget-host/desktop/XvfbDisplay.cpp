/*
 * Starts a private X server and inspects its windows and pixels through one Xlib connection. The
 * constructor learns the display number from the server over a pipe, exports it and only then
 * connects, so a program has to be started after construction to land on this display. Callers
 * first get a window id from windowOf and pass it to the other methods. Captures read the root
 * window at the place placeOf reports, so they hold whatever is on the screen there, including
 * anything covering the window.
 */
#include "tests/widget-host/desktop/XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// Reads one 32-bit CARDINAL. A property that is absent, of another type or empty gives nullopt;
// the count is checked as well as the pointer because Xlib can return a buffer holding no items.
std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<unsigned long> value;
  // Xlib delivers format-32 items as longs, which take 8 bytes on 64-bit Linux, so reading them as
  // 32-bit integers would be wrong.
  if (data != nullptr && count == 1 && format == 32)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return value;
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
  const auto xvfb = findProgram("Xvfb");
  if (!xvfb) throw std::runtime_error("Xvfb is not installed: run scripts/install-deps");
  int pipe[2];
  // Close-on-exec keeps the pipe out of programs started later; the write end's number goes both
  // to -displayfd and to ChildProcess.
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // -displayfd: the server picks a free number and writes it when it is ready.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{*xvfb, "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                               "1920x1200x24", "-nolisten", "tcp"},
      "", pipe[1]);
  ::close(pipe[1]);
  std::string number;
  pollfd ready{pipe[0], POLLIN, 0};
  char byte = 0;
  // Reads byte by byte up to the newline, so "99\n" yields ":99". Each wait lasts at most ten
  // seconds, and since this process has closed its own write end, a server that exits early ends
  // the loop with end of file.
  while (::poll(&ready, 1, 10000) == 1 && ::read(pipe[0], &byte, 1) == 1 && byte != '\n')
    number += byte;
  ::close(pipe[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
  ::setenv("DISPLAY", name_.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open " + name_);
}

// The body runs before the members are destroyed, so the connection closes before server_ goes.
XvfbDisplay::~XvfbDisplay() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// Scans the root's children every 20 ms, at least once. Looking at direct children is enough
// because no window manager wraps windows in frames. The window must carry _NET_WM_PID and be
// viewable, so one that is created but not yet mapped is passed over.
std::optional<unsigned long> XvfbDisplay::windowOf(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      std::optional<unsigned long> found;
      for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        // An empty optional never equals the pid, so windows without the property drop out before
        // their attributes are asked for.
        if (cardinalProperty(display_, children[i], "_NET_WM_PID") ==
                static_cast<unsigned long>(pid) &&
            XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
      }
      if (children != nullptr) XFree(children);
      if (found) return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

DecodedPng XvfbDisplay::capture(unsigned long window) { return captureScreen(placeOf(window)); }

DecodedPng XvfbDisplay::captureScreen(Place place) {
  // The rectangle must lie wholly on the screen: otherwise the server answers BadMatch, and Xlib's
  // default error handler ends the process.
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), place.x, place.y,
                            static_cast<unsigned>(place.width), static_cast<unsigned>(place.height),
                            AllPlanes, ZPixmap);
  DecodedPng pixels;
  if (image == nullptr) return pixels;
  pixels.width = place.width;
  pixels.height = place.height;
  for (int y = 0; y < place.height; ++y) {
    for (int x = 0; x < place.width; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      // Pixels are appended row by row, so (x, y) sits at index y * width + x. The value 0x3a4a5c
      // splits into 58, 74 and 92.
      pixels.pixels.push_back({static_cast<std::uint8_t>((value >> 16) & 0xFF),
                               static_cast<std::uint8_t>((value >> 8) & 0xFF),
                               static_cast<std::uint8_t>(value & 0xFF), 255});
    }
  }
  XDestroyImage(image);
  return pixels;
}

void XvfbDisplay::askToClose(unsigned long window) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window, which then
  // closes it itself.
  XSendEvent(display_, window, False, NoEventMask, &message);
  XSync(display_, False);
}

void XvfbDisplay::paintBackground(unsigned long rgb) {
  // A 24-bit TrueColor screen: the pixel value is the colour.
  XSetWindowBackground(display_, DefaultRootWindow(display_), rgb);
  // A new background colour alone leaves the pixels already on the screen as they are; clearing
  // repaints them with it.
  XClearWindow(display_, DefaultRootWindow(display_));
  XSync(display_, False);
}

XvfbDisplay::Place XvfbDisplay::placeOf(unsigned long window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  Window child = 0;
  int x = 0, y = 0;
  // The attributes' x and y are relative to the parent window, so the window's own origin is
  // translated to root coordinates instead.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return Place{x, y, attributes.width, attributes.height};
}

// Reads up to 64 atoms and returns their names in the property's order; a window without the
// property gives an empty list.
std::vector<std::string> XvfbDisplay::windowStates(unsigned long window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_STATE", False), 0, 64,
                         False, XA_ATOM, &type, &format, &count, &after, &data) != Success) {
    return names;
  }
  for (unsigned long i = 0; i < count && data != nullptr; ++i) {
    char* name = XGetAtomName(display_, reinterpret_cast<Atom*>(data)[i]);
    names.emplace_back(name != nullptr ? name : "");
    if (name != nullptr) XFree(name);
  }
  if (data != nullptr) XFree(data);
  return names;
}

}  // namespace testsupport
