// desktop-picture FILE.png: retakes the README's picture of `widget-host desktop`:
// the demo's sample in three families at 2x, on a display server of its own.
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/widget-host/desktop/XvfbDisplay.h"

// Stages a now-playing snapshot in a temporary device root, runs the real widget host on a private
// display server and saves what the screen shows as a PNG. The saved data and the environment have
// to be in place before the host starts, because it inherits that environment and reads from that
// root. The captured pixels are then copied into a cairo surface for writing. Wrong usage returns
// 2, and a missing window, a failed move or a failed write returns 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: desktop-picture FILE.png\n";
    return 2;
  }
  ::setenv("MELODRIFT_WIDGET_EXTENSION", WIDGET_EXTENSION_PATH, 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // Locals are destroyed in reverse order: the host's process object goes first, then the display,
  // then this folder they worked in.
  testsupport::TemporaryDeviceRoot root;
  testsupport::XvfbDisplay display;
  const std::string sample = testsupport::sourceDirectory() + "/apps/demo-player/sample/";
  melodrift::NowPlayingWidgetStore::saveArtworkData(
      platform::Data::fromString(testsupport::readFile(sample + "cover.jpg")));
  melodrift::NowPlayingWidgetStore::save(melodrift::NowPlayingWidgetSnapshot(
      "Lanterns Over Tidewater", "The Quiet Meridian", "Harbour Lights", true, 83, 231.5,
      platform::Date::now(), true, {}, std::string("Hi-Res")));
  // A desktop's colour under the window: slate, as many desktops default to.
  display.paintBackground(0x3a4a5c);
  ::setenv("GDK_SCALE", "2", 1);
  testsupport::ChildProcess desktop({WIDGET_HOST_PATH, "desktop", "--root", root.path(), "--family",
                                     "systemSmall", "--family", "systemMedium", "--family",
                                     "accessoryRectangular"});
  const auto window = display.windowOf(desktop.pid());
  if (!window) {
    std::cerr << "desktop-picture: the window did not show\n";
    return 1;
  }
  // The window with a margin of the desktop round it.
  constexpr int kMargin = 48;
  // With its corner at (48, 48), the window leaves a strip of background on the left and top of a
  // capture that starts at (0, 0).
  const auto moved =
      testsupport::runCommand({"xdotool", "windowmove", "--sync", std::to_string(*window),
                               std::to_string(kMargin), std::to_string(kMargin)});
  if (moved.status != 0) {
    std::cerr << "desktop-picture: xdotool: " << moved.output;
    return 1;
  }
  // --sync waits for the move only, so this leaves time for the window to be drawn at its new
  // place.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto place = display.placeOf(*window);
  // The second margin is added here: a 600x400 window at (48, 48) gives a 696x496 picture.
  const auto shown = display.captureScreen(
      {0, 0, place.x + place.width + kMargin, place.y + place.height + kMargin});
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, shown.width, shown.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < shown.height; ++y) {
    // The stride counts bytes and may include padding, so the offset is applied before the cast to
    // 32-bit pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < shown.width; ++x) {
      const auto& pixel = shown.at(x, y);
      // RGB24 keeps a pixel in a native-endian 32-bit word with the top byte unused: (58, 74, 92)
      // becomes 0x003a4a5c.
      row[x] = (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
    }
  }
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, argv[1]) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) {
    std::cerr << "desktop-picture: cannot write " << argv[1] << "\n";
    return 1;
  }
  std::cout << "wrote " << argv[1] << "\n";
  return 0;
}
