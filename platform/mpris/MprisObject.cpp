/*
 * Exports a player on D-Bus and keeps the property values clients read. `publish` registers the
 * interfaces and then requests the bus name; GDBus afterwards enters through the static callbacks,
 * which recover the object from their user data pointer. Values come in through `update`, which
 * stores them and signals the differences, and go out through `onGetProperty`, where a live value
 * takes precedence. Calls and writes pass to the owner's handlers.
 */
#include "platform/mpris/MprisObject.h"

#include "platform/mpris/MprisInterfaces.h"
#include "platform/mpris/MprisNames.h"

namespace melodrift::mpris {
namespace {

// The lookups in `publish` point into this tree, which is kept for the life of the process.
GDBusNodeInfo* interfaces() {
  // Parsed once; the XML is ours and valid.
  static GDBusNodeInfo* const info = g_dbus_node_info_new_for_xml(kInterfacesXml, nullptr);
  return info;
}

std::string keyOf(const std::string& interfaceName, const std::string& property) {
  return interfaceName + " " + property;
}

}  // namespace

// Takes no reference on `connection`, so the caller must keep it alive longer than this object.
MprisObject::MprisObject(GDBusConnection* connection, std::string busName, Handlers handlers)
    : connection_(connection), busName_(std::move(busName)), handlers_(std::move(handlers)) {}

std::unique_ptr<MprisObject> MprisObject::publish(GDBusConnection* connection, std::string busName,
                                                  bool withTrackList, Handlers handlers,
                                                  std::string& error) {
  std::unique_ptr<MprisObject> object(
      new MprisObject(connection, std::move(busName), std::move(handlers)));
  for (const char* name : {kRootInterface, kPlayerInterface, kTrackListInterface}) {
    if (!withTrackList && std::string(name) == kTrackListInterface) continue;
    GError* failure = nullptr;
    const guint id = g_dbus_connection_register_object(
        connection, kObjectPath, g_dbus_node_info_lookup_interface(interfaces(), name), &vtable(),
        object.get(), nullptr, &failure);
    const glib::Error owned(failure);
    // Returning here destroys `object`, and its destructor unregisters the interfaces already
    // recorded in `registrations_`.
    if (id == 0) {
      error = "cannot export " + std::string(name) + ": " + glib::messageOf(failure);
      return nullptr;
    }
    object->registrations_.push_back(id);
  }
  // Requested after the export, so a client that sees the name finds the object in place. The
  // outcome arrives later through the main context, so `ownsName_` is still false when `publish`
  // returns. Without queueing, a name already taken is reported as lost.
  object->nameOwnership_ = g_bus_own_name_on_connection(
      connection, object->busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<MprisObject*>(self)->ownsName_ = true;
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<MprisObject*>(self)->ownsName_ = false;
      },
      object.get(), nullptr);
  return object;
}

MprisObject::~MprisObject() {
  // Undoes `publish` in reverse: the name goes before the object behind it.
  if (nameOwnership_ != 0) g_bus_unown_name(nameOwnership_);
  for (const guint id : registrations_) g_dbus_connection_unregister_object(connection_, id);
}

void MprisObject::update(const char* interfaceName, const std::vector<Property>& values) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
  bool anyChanged = false;
  for (const auto& [property, value] : values) {
    // Sinking a floating value takes it over; any other value gains a reference and the caller
    // keeps its own. An unchanged value is released at the end of its turn.
    glib::Variant held(g_variant_ref_sink(value));
    glib::Variant& slot = properties_[keyOf(interfaceName, property)];
    // An empty slot counts as a change. Setting Volume to 0.5, 0.5 and 0.7 in three updates
    // signals on the first and third.
    if (slot && g_variant_equal(slot.get(), held.get())) continue;
    g_variant_builder_add(&changed, "{sv}", property.c_str(), held.get());
    slot = std::move(held);
    anyChanged = true;
  }
  if (!anyChanged) {
    // A builder that is not consumed by `g_variant_new` must be cleared, or its memory leaks.
    g_variant_builder_clear(&changed);
    return;
  }
  // This consumes the builder; the null stands for an empty list of invalidated properties.
  emit(kPropertiesInterface, "PropertiesChanged",
       g_variant_new("(sa{sv}as)", interfaceName, &changed, nullptr));
}

void MprisObject::emit(const char* interfaceName, const char* signal, GVariant* parameters) {
  // The null destination makes it a broadcast, and the null error pointer means a failed emission
  // goes unreported.
  g_dbus_connection_emit_signal(connection_, nullptr, kObjectPath, interfaceName, signal,
                                parameters, nullptr);
}

void MprisObject::onMethodCall(GDBusConnection*, const gchar*, const gchar*,
                               const gchar* interfaceName, const gchar* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation,
                               gpointer self) {
  auto* object = static_cast<MprisObject*>(self);
  // An invocation has to be answered even without a handler, or the client waits until its call
  // times out.
  if (!object->handlers_.method) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.NotSupported", "not supported");
    return;
  }
  object->handlers_.method(interfaceName, method, parameters, invocation);
}

GVariant* MprisObject::onGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                     const gchar* interfaceName, const gchar* property,
                                     GError** error, gpointer self) {
  auto* object = static_cast<MprisObject*>(self);
  if (object->handlers_.live) {
    // GDBus takes over what is returned, so `live` must give a floating value or a reference of
    // its own.
    if (GVariant* value = object->handlers_.live(interfaceName, property)) return value;
  }
  const auto held = object->properties_.find(keyOf(interfaceName, property));
  if (held == object->properties_.end()) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }
  // The extra reference is the one GDBus drops; without it the map's value would be freed.
  return g_variant_ref(held->second.get());
}

gboolean MprisObject::onSetProperty(GDBusConnection*, const gchar*, const gchar*,
                                    const gchar* interfaceName, const gchar* property,
                                    GVariant* value, GError** error, gpointer self) {
  auto* object = static_cast<MprisObject*>(self);
  // An accepted write leaves `properties_` alone: reads give the held value until the owner calls
  // `update`.
  if (!object->handlers_.write || !object->handlers_.write(interfaceName, property, value)) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s cannot be set", property);
    return FALSE;
  }
  return TRUE;
}

const GDBusInterfaceVTable& MprisObject::vtable() {
  // The slots are positional: method call, property read, property write, then GLib's reserved
  // padding.
  static const GDBusInterfaceVTable table{
      &MprisObject::onMethodCall, &MprisObject::onGetProperty, &MprisObject::onSetProperty, {}};
  return table;
}

}  // namespace melodrift::mpris
