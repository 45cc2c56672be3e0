#pragma once

#include <gtk/gtk.h>

namespace platform {

// Asks the window manager to keep the window above the others, once it is
// shown. X11 only: GTK 4 has no call for it, and Wayland no portable protocol.
// False when the window is not on an X11 display.
bool keepAboveOnX11(GtkWindow* window);

}  // namespace platform
