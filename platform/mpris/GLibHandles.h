#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <utility>

namespace melodrift::glib {

// Owning handles for the GLib values the MPRIS code keeps, so every early
// return releases them.
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Object = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// The error's message, or `fallback` when there is none.
inline std::string messageOf(const GError* error, const char* fallback = "unknown error") {
  return error != nullptr && error->message != nullptr ? error->message : fallback;
}

// True for the error a cancelled call finishes with; its owner may be gone.
inline bool isCancelled(const GError* error) {
  return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// A finished D-Bus call: its reply, or none and the error it failed with.
struct CallResult {
  Variant reply;
  Error error;
  bool cancelled() const { return isCancelled(error.get()); }
};

// Finishes the call whose callback got `result` (its source is the connection).
inline CallResult finishCall(GObject* source, GAsyncResult* result) {
  GError* failure = nullptr;
  Variant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure));
  return CallResult{std::move(reply), Error(failure)};
}

}  // namespace melodrift::glib
