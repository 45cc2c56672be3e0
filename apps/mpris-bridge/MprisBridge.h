#pragma once

#include <gio/gio.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/mpris-bridge/CoverChoice.h"
#include "apps/mpris-bridge/CoverWriteBudget.h"
#include "apps/mpris-bridge/EmbeddedArtwork.h"
#include "apps/mpris-bridge/MprisPlayer.h"
#include "apps/mpris-bridge/PlayerChoice.h"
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
    // The players it may follow; of those, the one that last began to play,
    // else the last one active.
    PlayerSelection selection;
  };

  // Changes that come within this long of each other are published once:
  // a player announces a new track in several signals, and the position is
  // read after them. Short enough that a change still shows at once.
  static constexpr guint kPublishWindowMilliseconds = 20;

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
  static void onNameOwner(GObject* source, GAsyncResult* result, gpointer context);
  static void onProcessId(GObject* source, GAsyncResult* result, gpointer context);
  static void onIdentity(GObject* source, GAsyncResult* result, gpointer context);
  static gboolean onPublishTimer(gpointer self);
  static void onClosed(GDBusConnection*, gboolean, GError* error, gpointer self);
  static gboolean onStopSignal(gpointer self);

  // Who owns an MPRIS name: one player (VLC) may own several, from one
  // connection or from several of one process.
  struct NameOwner {
    std::string connection;          // the owner's unique name
    std::optional<pid_t> processId;  // when the bus knows it
    std::string identity;            // the player's Identity property, when it gave one
    bool identified = false;         // its process and identity have been asked for
    // One connection, or one process that calls itself by one name.
    bool isSamePlayer(const NameOwner& other) const;
  };
  void lookUpOwner(const std::string& busName);
  void identify(const std::string& busName, const std::string& connection);
  // Makes a player of a name whose owner is known, unless its process already is one.
  void admit(const std::string& busName);
  void removeName(const std::string& busName);
  void playerChanged(const std::string& busName);
  // Every name of the player followed under `busName`, that one first.
  std::vector<std::string> namesOf(const std::string& busName) const;
  // Follows the player the rules pick.
  void reconsider();
  // Publishes what the followed player shows after `delayMilliseconds`,
  // together with whatever else changes meanwhile.
  void schedulePublish(guint delayMilliseconds = kPublishWindowMilliseconds);
  void publish();
  // Stores the cover, unless its turn has not come (then a publish is due at
  // that turn); true when the record may follow it.
  bool storeCover(const MprisPlayer& player, const CoverChoice& cover);
  void clearPublished(const std::string& reason);
  using Message = platform::IntentDeliveryListener::Message;
  // What carries out `message` on the followed player, or why nothing can.
  std::variant<MprisCommand, std::string> decide(const Message& message) const;
  // Carries out `message` on the followed player and answers once the player has.
  void perform(const Message& message, const platform::IntentDeliveryListener::Answer& answer);
  void stop(int status);
  void say(const std::string& line);

  Options options_;
  glib::Object<GDBusConnection> connection_;
  std::ostream& log_;
  mpris::MainContextSource mainContext_;
  std::unique_ptr<platform::IntentDeliveryListener> listener_;
  platform::PollLoop loop_;
  bool stopping_ = false;
  std::map<std::string, NameOwner> names_;
  // One per process, under the name it is followed by.
  std::map<std::string, std::unique_ptr<MprisPlayer>> players_;
  std::optional<std::string> followed_;
  std::optional<NowPlayingWidgetSnapshot> published_;
  guint publishSource_ = 0;
  // The cover in the shared container: where it came from, and its bytes' digest.
  std::optional<std::size_t> storedCoverKey_;
  std::optional<std::size_t> storedCoverDigest_;
  CoverWriteBudget coverBudget_;
  EmbeddedArtwork embeddedArtwork_;
  // False once the shared state is known to be clear.
  bool statePublished_ = true;
  int exitStatus_ = 0;
  guint nameSubscription_ = 0;
  std::vector<guint> sources_;
  gulong closedHandler_ = 0;
  glib::Object<GCancellable> cancellable_;
};

}  // namespace melodrift
