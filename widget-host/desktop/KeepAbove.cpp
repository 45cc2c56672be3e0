#include "widget-host/desktop/KeepAbove.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace platform {
namespace {

// EWMH's _NET_WM_STATE: the message's first datum says what to do with the state.
constexpr long kNetWmStateAdd = 1;
// The sender is an application, not a pager.
constexpr long kSourceApplication = 1;

void askOnceMapped(GtkWidget* widget, gpointer /*unused*/) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return;
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window window = gdk_x11_surface_get_xid(surface);
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  // A running window manager takes the request; the property also tells one that starts later.
  XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&above), 1);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = state;
  message.xclient.format = 32;
  message.xclient.data.l[0] = kNetWmStateAdd;
  message.xclient.data.l[1] = static_cast<long>(above);
  message.xclient.data.l[3] = kSourceApplication;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XFlush(display);
}

}  // namespace

bool keepAboveOnX11(GtkWindow* window) {
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) return false;
  // GDK writes the window's state afresh when it maps it: the request comes after.
  g_signal_connect_after(window, "map", G_CALLBACK(askOnceMapped), nullptr);
  return true;
}

}  // namespace platform
