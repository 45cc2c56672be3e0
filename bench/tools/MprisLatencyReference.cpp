// mpris-latency-reference: the floor the bridge's latency is read against. It
// follows one player by the least that can be done: on each PropertiesChanged
// it takes the title straight from the signal and saves a snapshot with it,
// with no position reading, no cover and no checks.
#include <gio/gio.h>

#include <iostream>

#include "platform/foundation/DeviceRoot.h"
#include "platform/mpris/MprisNames.h"
#include "platform/mpris/SessionBus.h"
#include "shared/NowPlayingWidgetStore.h"

namespace {

void onChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
               GVariant* parameters, gpointer) {
  GVariant* changed = g_variant_get_child_value(parameters, 1);
  GVariant* metadata = g_variant_lookup_value(changed, "Metadata", G_VARIANT_TYPE_VARDICT);
  const char* title = nullptr;
  if (metadata != nullptr && g_variant_lookup(metadata, "xesam:title", "&s", &title)) {
    melodrift::NowPlayingWidgetStore::save(melodrift::NowPlayingWidgetSnapshot(
        title, "", "", true, 0, 0, platform::Date::now(), false, {}, std::nullopt));
  }
  if (metadata != nullptr) g_variant_unref(metadata);
  g_variant_unref(changed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mpris-latency-reference DEVICE_ROOT\n";
    return 2;
  }
  platform::DeviceRoot::override(argv[1]);
  std::string error;
  const auto connection = melodrift::mpris::connectToSessionBus(error);
  if (!connection) {
    std::cerr << "mpris-latency-reference: " << error << "\n";
    return 1;
  }
  g_dbus_connection_signal_subscribe(
      connection.get(), nullptr, melodrift::mpris::kPropertiesInterface, "PropertiesChanged",
      melodrift::mpris::kObjectPath, melodrift::mpris::kPlayerInterface, G_DBUS_SIGNAL_FLAGS_NONE,
      &onChanged, nullptr, nullptr);
  std::cout << "listening" << std::endl;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}
