#include "platform/mpris/SessionBus.h"

#include <sys/stat.h>

namespace melodrift::mpris {
namespace {

// The session's address as D-Bus clients find it: the environment, else the
// per-user bus socket. Never an address GIO would make up by starting a bus of
// its own (autolaunch), which would outlive this process.
std::string sessionAddress() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return address;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat status {};
  if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return {};
  char* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string result = std::string("unix:path=") + escaped;
  g_free(escaped);
  return result;
}

}  // namespace

glib::Object<GDBusConnection> connectToSessionBus(std::string& error) {
  const std::string address = sessionAddress();
  if (address.empty()) {
    error =
        "no session bus (DBUS_SESSION_BUS_ADDRESS is not set and there is no $XDG_RUNTIME_DIR/bus)";
    return nullptr;
  }
  GError* failure = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &failure);
  if (connection == nullptr) {
    const glib::Error owned(failure);
    error = "cannot reach the session bus: " + glib::messageOf(failure);
    return nullptr;
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return glib::Object<GDBusConnection>(connection);
}

}  // namespace melodrift::mpris
