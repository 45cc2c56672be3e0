#include <gtk/gtk.h>

#include <glib-unix.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "widget-host/desktop/DesktopHost.h"
#include "widget-host/desktop/KeepAbove.h"
#include "widget-host/main/WidgetHostCommand.h"

namespace platform {
namespace {

// The window manager's close ends the program; the window goes with the host, not before.
gboolean closeRequested(GtkWindow* /*window*/, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return TRUE;
}

gboolean quitOnStop(gint /*descriptor*/, GIOCondition /*condition*/, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  // Removed by its owner once the loop has ended.
  return G_SOURCE_CONTINUE;
}

// Whether a session bus may be there: an address GLib can use, or the user's bus socket.
bool sessionBusReachable() {
  if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return g_dbus_is_supported_address(address, nullptr);
  const std::string socket = std::string(g_get_user_runtime_dir()) + "/bus";
  return g_file_test(socket.c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace

// The window itself, in widget-host-desktop; widget-host's own `desktop` runs this program.
int runDesktopCommand(const SubcommandFlags& arguments, std::ostream& out, std::ostream& err) {
  std::vector<WidgetFamily> families;
  if (const auto given = arguments.allValues.find("--family"); given != arguments.allValues.end()) {
    for (const std::string& name : given->second) {
      const auto family = widgetFamilyFromString(name);
      if (!family) {
        err << "widget-host desktop: unknown family " << name << "; the families are "
            << familyNames() << "\n";
        return 2;
      }
      families.push_back(*family);
    }
  } else {
    families.push_back(WidgetFamily::systemMedium);
  }
  const auto device = deviceArgument(arguments, err);
  if (!device) return 2;
  const bool keepAbove = arguments.values.count("--keep-above") > 0;

  // Stops are taken before GTK starts, so a Ctrl-C during its start is not lost.
  const std::atomic<bool>& stopRequested = stopOnSignals();
  // Screen readers speak to GTK over the session bus; without one there is nobody to speak
  // to, and GTK would warn at every start.
  if (!sessionBusReachable()) g_setenv("GTK_A11Y", "none", TRUE);
  // A widget drawn at most once a second needs no GPU: GTK's cairo renderer redraws only the
  // part that changed (the live bar), where its GL renderer redraws the whole window, in
  // software on a machine without a GPU. A GSK_RENDERER of the user's own is kept.
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  if (!gtk_init_check()) {
    err << "widget-host desktop: cannot open a display: DISPLAY ("
        << (g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "unset") << ") and WAYLAND_DISPLAY ("
        << (g_getenv("WAYLAND_DISPLAY") ? g_getenv("WAYLAND_DISPLAY") : "unset")
        << ") name no display server that answers\n";
    return 1;
  }
  ExtensionClient client = makeExtensionClient(arguments);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    DesktopHost host(client, **device, localeArgument(arguments), families, out);
    g_signal_connect(host.window(), "close-request", G_CALLBACK(closeRequested), loop);
    if (keepAbove && !keepAboveOnX11(host.window())) {
      err << "widget-host desktop: --keep-above works on X11 only; on Wayland ask the "
             "compositor to keep the window above (a window rule)\n";
    }
    const guint stopWatch = g_unix_fd_add(stopSignalDescriptor(), G_IO_IN, quitOnStop, loop);
    if (!stopRequested.load()) {
      host.start();
      out << "showing " << families.size() << (families.size() == 1 ? " widget" : " widgets")
          << " in a window on " << gdk_display_get_name(gdk_display_get_default())
          << (host.seeThrough() ? "" : " (over a wallpaper: the display composites no windows)")
          << "; stop with Ctrl-C" << std::endl;
      g_main_loop_run(loop);
    }
    g_source_remove(stopWatch);
  }
  g_main_loop_unref(loop);
  (void)client.close();
  return 0;
}

}  // namespace platform
