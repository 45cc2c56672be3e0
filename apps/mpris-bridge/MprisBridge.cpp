#include "apps/mpris-bridge/MprisBridge.h"

#include <glib-unix.h>

#include <csignal>

#include "apps/mpris-bridge/ArtworkReader.h"
#include "apps/mpris-bridge/PlayerChoice.h"
#include "apps/mpris-bridge/PublishedSnapshot.h"
#include "apps/mpris-bridge/StarStore.h"
#include "platform/foundation/LogText.h"
#include "platform/mpris/MprisNames.h"
#include "platform/mpris/SessionBus.h"
#include "shared/NowPlayingWidgetStoreWrites.h"

namespace melodrift {
namespace {

// A player's text in a log line, quoted.
std::string quoted(const std::string& text) { return "\"" + platform::printableInLog(text) + "\""; }

bool isPlayerName(const char* name) {
  return name != nullptr && std::string_view(name).rfind(mpris::kBusNamePrefix, 0) == 0;
}

}  // namespace

std::unique_ptr<MprisBridge> MprisBridge::start(Options options, std::ostream& log) {
  std::string error;
  auto connection = mpris::connectToSessionBus(error);
  if (!connection) {
    log << "mpris-bridge: " << error
        << "; MPRIS players are found on a desktop's session bus, so run the bridge inside one "
           "(or under dbus-run-session)"
        << std::endl;
    return nullptr;
  }
  std::unique_ptr<MprisBridge> bridge(
      new MprisBridge(std::move(options), std::move(connection), log));
  MprisBridge* self = bridge.get();
  bridge->listener_ = platform::IntentDeliveryListener::listen(
      [&log](const std::string& line) { log << "mpris-bridge: " << line << std::endl; },
      {[self](const Message& message) -> std::optional<std::string> {
         const auto decision = self->decide(message);
         if (const auto* refusal = std::get_if<std::string>(&decision)) return *refusal;
         return std::nullopt;
       },
       [self](const Message& message) { return self->perform(message); }},
      error);
  if (!bridge->listener_) {
    log << "mpris-bridge: " << error << std::endl;
    return nullptr;
  }
  bridge->loop_.add(bridge->listener_->source());
  bridge->loop_.add(bridge->mainContext_.source());
  return bridge;
}

MprisBridge::MprisBridge(Options options, glib::Object<GDBusConnection> connection,
                         std::ostream& log)
    : options_(std::move(options)),
      connection_(std::move(connection)),
      log_(log),
      cancellable_(g_cancellable_new()) {
  closedHandler_ =
      g_signal_connect(connection_.get(), "closed", G_CALLBACK(&MprisBridge::onClosed), this);
  nameSubscription_ = g_dbus_connection_signal_subscribe(
      connection_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", mpris::kBusNameNamespace, G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE,
      &MprisBridge::onNameOwnerChanged, this, nullptr);
  g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &MprisBridge::onNames,
                         this);
  sources_.push_back(g_unix_signal_add(SIGINT, &MprisBridge::onStopSignal, this));
  sources_.push_back(g_unix_signal_add(SIGTERM, &MprisBridge::onStopSignal, this));
}

MprisBridge::~MprisBridge() {
  g_cancellable_cancel(cancellable_.get());
  for (const guint source : sources_) g_source_remove(source);
  players_.clear();
  g_dbus_connection_signal_unsubscribe(connection_.get(), nameSubscription_);
  g_signal_handler_disconnect(connection_.get(), closedHandler_);
}

int MprisBridge::run() {
  say(options_.player ? "following " + *options_.player + " when it is on the bus"
                      : "following the player that plays, else the last one active");
  while (!stopping_) loop_.runOnce(-1);
  players_.clear();
  followed_.reset();
  clearPublished("the bridge stopped");
  return exitStatus_;
}

void MprisBridge::stop(int status) {
  exitStatus_ = status;
  stopping_ = true;
}

void MprisBridge::say(const std::string& line) { log_ << "mpris-bridge: " << line << std::endl; }

gboolean MprisBridge::onStopSignal(gpointer self) {
  static_cast<MprisBridge*>(self)->stop(0);
  return G_SOURCE_CONTINUE;
}

void MprisBridge::onClosed(GDBusConnection*, gboolean, GError* error, gpointer self) {
  auto* bridge = static_cast<MprisBridge*>(self);
  bridge->say("the session bus went away (" + glib::messageOf(error, "closed") + "); stopping");
  bridge->stop(1);
}

void MprisBridge::onNames(GObject* source, GAsyncResult* result, gpointer self) {
  GError* failure = nullptr;
  const glib::Variant reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure));
  const glib::Error owned(failure);
  if (glib::isCancelled(failure)) return;
  auto* bridge = static_cast<MprisBridge*>(self);
  if (!reply) {
    bridge->say("cannot list the names on the bus: " + glib::messageOf(failure));
    return;
  }
  GVariantIter* names = nullptr;
  g_variant_get(reply.get(), "(as)", &names);
  const char* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    if (isPlayerName(name)) bridge->addPlayer(name);
  }
  g_variant_iter_free(names);
  // No player to follow on the bus: what an earlier run left is stale.
  std::vector<PlayerCandidate> present;
  for (const auto& entry : bridge->players_) present.push_back({entry.first, false, 0});
  if (!choosePlayer(present, bridge->options_.player))
    bridge->clearPublished("no player to follow is on the bus");
}

void MprisBridge::onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar*, GVariant* parameters, gpointer self) {
  auto* bridge = static_cast<MprisBridge*>(self);
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
  if (!isPlayerName(name)) return;
  if (*oldOwner != '\0') bridge->removePlayer(name);
  if (*newOwner != '\0') bridge->addPlayer(name);
}

void MprisBridge::addPlayer(const std::string& busName) {
  if (players_.count(busName) != 0) return;
  say("found " + busName);
  players_[busName] = std::make_unique<MprisPlayer>(
      connection_.get(), busName, [this, busName] { playerChanged(busName); },
      [this](const std::string& line) { say(line); });
}

void MprisBridge::removePlayer(const std::string& busName) {
  if (players_.erase(busName) == 0) return;
  say(busName + " left the bus");
  if (followed_ == busName) {
    followed_.reset();
    if (!reconsider()) clearPublished(busName + " left the bus");
  }
}

void MprisBridge::playerChanged(const std::string& busName) {
  if (reconsider()) return;
  if (followed_ == busName) publish();
}

bool MprisBridge::reconsider() {
  std::vector<PlayerCandidate> candidates;
  for (const auto& [name, player] : players_) {
    if (player->isReady()) candidates.push_back({name, player->isPlaying(), player->lastActive()});
  }
  const auto chosen = choosePlayer(candidates, options_.player);
  if (chosen == followed_) return false;
  followed_ = chosen;
  storedArtUrl_.reset();
  if (!followed_) return false;
  say("following " + *followed_);
  publish();
  return true;
}

void MprisBridge::publish() {
  const MprisPlayer& player = *players_.at(*followed_);
  const TrackMetadata& track = player.track();
  if (track.isEmpty()) {
    clearPublished(player.busName() + " has no track");
    storedArtUrl_.reset();
    return;
  }
  // The cover goes first, so a widget that reloads on the new record finds it.
  if (storedArtUrl_ != track.artUrl) {
    const ArtworkReading artwork = readArtwork(track.artUrl);
    if (!artwork.problem.empty())
      say(player.busName() + ": cover " + quoted(track.artUrl) + " not taken: " + artwork.problem);
    if (const auto failure = NowPlayingWidgetStoreWrites::saveArtworkData(artwork.bytes)) {
      say("could not store the cover: " + *failure);
    } else {
      storedArtUrl_ = track.artUrl;
    }
  }
  const auto key = StarStore::trackKey(player.busName(), track);
  const NowPlayingWidgetSnapshot snapshot =
      publishedSnapshot({track, player.isPlaying(), player.position(), player.positionReadAt(),
                         player.upcoming(), key && StarStore::isStarred(*key)});
  if (const auto failure = NowPlayingWidgetStoreWrites::save(snapshot)) {
    say("could not publish " + quoted(snapshot.title()) + ": " + *failure);
    return;
  }
  statePublished_ = true;
  say("published " + quoted(snapshot.title()) + " (" +
      (snapshot.isPlaying() ? "playing" : "paused") + ")");
}

void MprisBridge::clearPublished(const std::string& reason) {
  if (!statePublished_) return;
  if (const auto failure = NowPlayingWidgetStoreWrites::clear()) {
    say("could not clear the published state (" + reason + "): " + *failure);
    return;
  }
  statePublished_ = false;
  say("cleared the published state: " + reason);
}

std::variant<MprisCommand, std::string> MprisBridge::decide(const Message& message) const {
  if (!followed_) {
    return options_.player ? "the player " + *options_.player + " is not on the bus"
                           : std::string("no MPRIS player is on the bus");
  }
  const MprisPlayer& player = *players_.at(*followed_);
  PlayerAbilities abilities = player.abilities();
  abilities.hasTrackKey = StarStore::trackKey(player.busName(), player.track()).has_value();
  return commandFor(message, abilities);
}

std::optional<std::string> MprisBridge::perform(const Message& message) {
  // Decided afresh: the player may have changed since the message was checked.
  const auto decision = decide(message);
  if (const auto* refusal = std::get_if<std::string>(&decision)) return *refusal;
  const MprisCommand& command = std::get<MprisCommand>(decision);
  MprisPlayer& player = *players_.at(*followed_);
  if (command.action == MprisCommand::Action::toggleStar) {
    const auto starred = StarStore::toggle(*StarStore::trackKey(player.busName(), player.track()));
    if (!starred) return std::string("the star store cannot be written");
    say(std::string(*starred ? "starred " : "unstarred ") + quoted(player.track().title));
    publish();
    return std::nullopt;
  }
  say(message.value + " asked of " + player.busName());
  player.perform(command);
  return std::nullopt;
}

}  // namespace melodrift
