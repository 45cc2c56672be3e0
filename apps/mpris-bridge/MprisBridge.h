#pragma once

#include <gio/gio.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "apps/mpris-bridge/MprisPlayer.h"
#include "platform/foundation/PollLoop.h"
#include "platform/intents/IntentDeliveryListener.h"
#include "platform/mpris/GLibHandles.h"
#include "platform/mpris/MainContextSource.h"

namespace melodrift {

// The host application for any MPRIS player: it follows one player on the
// session bus, publishes what that player plays through the shared store, and
// carries out the widget's intents and deep link on it.
class MprisBridge {
 public:
  struct Options {
    // The player to follow (its bus name or the part after org.mpris.MediaPlayer2.);
    // nothing: the one that plays, else the last one active.
    std::optional<std::string> player;
  };

  // Joins the session bus and listens for intents; nothing, with the reason
  // logged, when either cannot be had.
  static std::unique_ptr<MprisBridge> start(Options options, std::ostream& log);
  ~MprisBridge();
  MprisBridge(const MprisBridge&) = delete;
  MprisBridge& operator=(const MprisBridge&) = delete;

  // Serves until SIGINT or SIGTERM (0) or until the bus goes away (1). Either
  // way the published state is cleared: nobody follows the player any more.
  int run();

 private:
  MprisBridge(Options options, glib::Object<GDBusConnection> connection, std::ostream& log);

  static void onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant* parameters, gpointer self);
  static void onNames(GObject* source, GAsyncResult* result, gpointer self);
  static void onClosed(GDBusConnection*, gboolean, GError* error, gpointer self);
  static gboolean onStopSignal(gpointer self);

  void addPlayer(const std::string& busName);
  void removePlayer(const std::string& busName);
  void playerChanged(const std::string& busName);
  // Follows the player the rules pick; true when it published doing so.
  bool reconsider();
  void publish();
  void clearPublished(const std::string& reason);
  using Message = platform::IntentDeliveryListener::Message;
  // What carries out `message` on the followed player, or why nothing can.
  std::variant<MprisCommand, std::string> decide(const Message& message) const;
  std::optional<std::string> perform(const Message& message);
  void stop(int status);
  void say(const std::string& line);

  Options options_;
  glib::Object<GDBusConnection> connection_;
  std::ostream& log_;
  mpris::MainContextSource mainContext_;
  std::unique_ptr<platform::IntentDeliveryListener> listener_;
  platform::PollLoop loop_;
  bool stopping_ = false;
  std::map<std::string, std::unique_ptr<MprisPlayer>> players_;
  std::optional<std::string> followed_;
  // The cover URL whose bytes are in the shared container, for the followed player.
  std::optional<std::string> storedArtUrl_;
  // False once the shared state is known to be clear.
  bool statePublished_ = true;
  int exitStatus_ = 0;
  guint nameSubscription_ = 0;
  std::vector<guint> sources_;
  gulong closedHandler_ = 0;
  glib::Object<GCancellable> cancellable_;
};

}  // namespace melodrift
