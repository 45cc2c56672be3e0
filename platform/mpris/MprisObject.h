#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/mpris/GLibHandles.h"

namespace melodrift::mpris {

// A player's MPRIS object on the bus: the root and Player interfaces, and
// TrackList when asked for, at kObjectPath under a bus name of its own. It
// holds the property values it is given and announces each change; what a
// client asks of it goes to the owner's handlers.
class MprisObject {
 public:
  struct Handlers {
    // A method call; the handler answers it through `invocation`, exactly once.
    std::function<void(const std::string& interfaceName, const std::string& method,
                       GVariant* parameters, GDBusMethodInvocation* invocation)>
        method;
    // A property a client writes; true when the owner takes the value (and
    // then announces it through `update`).
    std::function<bool(const std::string& interfaceName, const std::string& property,
                       GVariant* value)>
        write;
    // A property read at the moment it is asked for (Position); nullptr: the held value.
    std::function<GVariant*(const std::string& interfaceName, const std::string& property)> live;
  };
  using Property = std::pair<std::string, GVariant*>;

  // Exports the object on `connection` and asks for `busName`; nothing, with
  // `error` set, when the object cannot be exported.
  static std::unique_ptr<MprisObject> publish(GDBusConnection* connection, std::string busName,
                                              bool withTrackList, Handlers handlers,
                                              std::string& error);
  ~MprisObject();
  MprisObject(const MprisObject&) = delete;
  MprisObject& operator=(const MprisObject&) = delete;

  // Sets properties of one interface (floating values are taken over); those
  // whose value changed are announced in one PropertiesChanged signal.
  void update(const char* interfaceName, const std::vector<Property>& values);
  // Emits a signal of the object; `parameters` is taken over when floating.
  void emit(const char* interfaceName, const char* signal, GVariant* parameters);
  // True once the bus name is ours; false again when another took it.
  bool ownsName() const { return ownsName_; }

 private:
  MprisObject(GDBusConnection* connection, std::string busName, Handlers handlers);
  static const GDBusInterfaceVTable& vtable();
  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                 const gchar* interfaceName, const gchar* property, GError** error,
                                 gpointer self);
  static gboolean onSetProperty(GDBusConnection*, const gchar*, const gchar*,
                                const gchar* interfaceName, const gchar* property, GVariant* value,
                                GError** error, gpointer self);

  GDBusConnection* connection_;
  std::string busName_;
  Handlers handlers_;
  std::map<std::string, glib::Variant> properties_;  // by "<interface> <property>"
  std::vector<guint> registrations_;
  guint nameOwnership_ = 0;
  bool ownsName_ = false;
};

}  // namespace melodrift::mpris
