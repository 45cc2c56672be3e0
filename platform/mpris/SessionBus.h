#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/mpris/GLibHandles.h"

namespace melodrift::mpris {

// A connection of its own to the session bus, which stays open (and does not
// end the process) when the bus goes away; nothing, with `error` set, when
// there is no session bus.
glib::Object<GDBusConnection> connectToSessionBus(std::string& error);

}  // namespace melodrift::mpris
