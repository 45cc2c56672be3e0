/*
 * Follows one MPRIS player on the session bus, publishes its track for the widget and carries the
 * widget's messages back to it. A name found on the bus passes through identify, onProcessId and
 * onIdentity to admit, which creates a player unless the name is an alias of one already there. A
 * change in a player leads to reconsider, which chooses whom to follow, and then through a timer
 * to publish. The steps share names_, players_ and followed_; while followed_ is set, it must be a
 * key of players_.
 */
#include "apps/mpris-bridge/MprisBridge.h"

#include <glib-unix.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <string_view>

#include "apps/mpris-bridge/ArtworkReader.h"
#include "apps/mpris-bridge/CoverChoice.h"
#include "apps/mpris-bridge/PlayerChoice.h"
#include "apps/mpris-bridge/PublishedSnapshot.h"
#include "apps/mpris-bridge/StarStore.h"
#include "platform/foundation/LogText.h"
#include "platform/mpris/MprisNames.h"
#include "platform/mpris/SessionBus.h"
#include "shared/NowPlayingWidgetStoreWrites.h"

namespace melodrift {
namespace {

// A player that does not say who it is within this long is taken as nobody in particular.
constexpr int kIdentityTimeoutMilliseconds = 1000;

// Searching backwards from position 0 can match just at the start, so this is a prefix test. Null
// is ruled out before the string_view is built, which would otherwise read through it.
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
  // The listener's callbacks keep this bare pointer. It stays good when the unique_ptr is returned
  // to the caller, since moving the pointer does not move the bridge.
  MprisBridge* self = bridge.get();
  bridge->listener_ = platform::IntentDeliveryListener::listen(
      [&log](const std::string& line) { log << "mpris-bridge: " << line << std::endl; },
      {[self](const Message& message) -> std::optional<std::string> {
         const auto decision = self->decide(message);
         if (const auto* refusal = std::get_if<std::string>(&decision)) return *refusal;
         return std::nullopt;
       },
       [self](const Message& message, const platform::IntentDeliveryListener::Answer& answer) {
         self->perform(message, answer);
       }},
      error);
  if (!bridge->listener_) {
    log << "mpris-bridge: " << error << std::endl;
    return nullptr;
  }
  // One loop serves both the widget's messages and the GLib context that delivers D-Bus replies
  // and timers.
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
  // Subscribed before ListNames is sent, so a player that appears between the two steps is still
  // noticed. A name reported by both is sorted out in onNameOwner.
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
  // Cancelled first: a reply that arrives later then fails as cancelled, and its callback returns
  // before it uses the bridge pointer.
  g_cancellable_cancel(cancellable_.get());
  for (const guint source : sources_) g_source_remove(source);
  if (publishSource_ != 0) g_source_remove(publishSource_);
  players_.clear();
  g_dbus_connection_signal_unsubscribe(connection_.get(), nameSubscription_);
  g_signal_handler_disconnect(connection_.get(), closedHandler_);
}

int MprisBridge::run() {
  const auto& selection = options_.selection;
  std::string ignoring;
  // Ignored names a and b give ", never a, b", ready to be added to either sentence below.
  for (const auto& name : selection.ignored) ignoring += (ignoring.empty() ? "" : ", ") + name;
  if (!ignoring.empty()) ignoring = ", never " + ignoring;
  say(selection.player
          ? "following " + *selection.player + " when it is on the bus" + ignoring
          : "following the player that last began to play, else the last one active" + ignoring);
  while (!stopping_) loop_.runOnce(-1);
  // followed_ is reset together with the players, because it must not name one that is gone.
  players_.clear();
  followed_.reset();
  clearPublished("the bridge stopped");
  return exitStatus_;
}

// Just sets a flag; run() sees it once the current pass of the loop returns. A stop signal gives
// status 0, a lost bus gives 1.
void MprisBridge::stop(int status) {
  exitStatus_ = status;
  stopping_ = true;
}

void MprisBridge::say(const std::string& line) { log_ << "mpris-bridge: " << line << std::endl; }

gboolean MprisBridge::onStopSignal(gpointer self) {
  static_cast<MprisBridge*>(self)->stop(0);
  // The signal source stays installed, because the destructor removes the ids held in sources_.
  return G_SOURCE_CONTINUE;
}

void MprisBridge::onClosed(GDBusConnection*, gboolean, GError* error, gpointer self) {
  auto* bridge = static_cast<MprisBridge*>(self);
  bridge->say("the session bus went away (" + glib::messageOf(error, "closed") + "); stopping");
  bridge->stop(1);
}

namespace {

// What an asynchronous question about a name needs when its answer comes.
struct NameQuestion {
  // The asker allocates the question, and the callback takes it back and either frees it or hands
  // it to the next call. The connection is empty while the owner is still being asked for;
  // afterwards it tells a late answer about a former owner from one about the present owner.
  MprisBridge* bridge;
  std::string busName;
  std::string connection;
};

}  // namespace

void MprisBridge::onNames(GObject* source, GAsyncResult* result, gpointer self) {
  const glib::CallResult call = glib::finishCall(source, result);
  if (call.cancelled()) return;
  auto* bridge = static_cast<MprisBridge*>(self);
  if (!call.reply) {
    bridge->say("cannot list the names on the bus: " + glib::messageOf(call.error.get()));
    return;
  }
  GVariantIter* names = nullptr;
  g_variant_get(call.reply.get(), "(as)", &names);
  const char* name = nullptr;
  std::vector<PlayerCandidate> present;
  // The strings are borrowed from the reply, which has to live until the loop ends.
  while (g_variant_iter_next(names, "&s", &name)) {
    if (!isPlayerName(name)) continue;
    // This candidate carries no real playing state. It serves to ask whether the selection would
    // accept a name that is on the bus.
    present.push_back({{name}, false, 0, 0});
    bridge->lookUpOwner(name);
  }
  g_variant_iter_free(names);
  // No player to follow on the bus: what an earlier run left is stale.
  if (!choosePlayer(present, bridge->options_.selection))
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
  // An empty old owner means the name is new, and an empty new owner means it left. A handover
  // from :1.5 to :1.9 has both, and the removal must come first, or it would drop the entry that
  // identify has just made.
  if (*oldOwner != '\0') bridge->removeName(name);
  if (*newOwner != '\0') bridge->identify(name, newOwner);
}

void MprisBridge::lookUpOwner(const std::string& busName) {
  g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetNameOwner",
                         g_variant_new("(s)", busName.c_str()), G_VARIANT_TYPE("(s)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &MprisBridge::onNameOwner,
                         new NameQuestion{this, busName, {}});
}

void MprisBridge::onNameOwner(GObject* source, GAsyncResult* result, gpointer context) {
  const std::unique_ptr<NameQuestion> question(static_cast<NameQuestion*>(context));
  const glib::CallResult call = glib::finishCall(source, result);
  // A name that went meanwhile is reported by NameOwnerChanged.
  if (!call.reply) return;
  const char* connection = nullptr;
  g_variant_get(call.reply.get(), "(&s)", &connection);
  // If NameOwnerChanged has already entered the name, that entry is kept, and its questions are
  // not started over.
  if (question->bridge->names_.count(question->busName) == 0)
    question->bridge->identify(question->busName, connection);
}

void MprisBridge::identify(const std::string& busName, const std::string& connection) {
  // The entry starts as not identified, which keeps it from being counted as an alias until
  // onIdentity has finished with it.
  names_[busName] = NameOwner{connection, std::nullopt, {}, false};
  g_dbus_connection_call(connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                         g_variant_new("(s)", connection.c_str()), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &MprisBridge::onProcessId,
                         new NameQuestion{this, busName, connection});
}

void MprisBridge::onProcessId(GObject* source, GAsyncResult* result, gpointer context) {
  std::unique_ptr<NameQuestion> question(static_cast<NameQuestion*>(context));
  const glib::CallResult call = glib::finishCall(source, result);
  if (call.cancelled()) return;
  MprisBridge& bridge = *question->bridge;
  const auto entry = bridge.names_.find(question->busName);
  // The name changed hands meanwhile: the new owner's question counts.
  if (entry == bridge.names_.end() || entry->second.connection != question->connection) return;
  // A failed call or a process id of 0 leaves the id absent, and the chain goes on. Such an owner
  // can be matched with others by its connection but not by its process.
  if (call.reply) {
    guint32 processId = 0;
    g_variant_get(call.reply.get(), "(u)", &processId);
    if (processId != 0) entry->second.processId = static_cast<pid_t>(processId);
  }
  // The question now belongs to the next call, and onIdentity frees it. The flag against
  // auto-start keeps the question from launching a player that has just left.
  NameQuestion* next = question.release();
  g_dbus_connection_call(
      bridge.connection_.get(), next->busName.c_str(), mpris::kObjectPath,
      mpris::kPropertiesInterface, "Get", g_variant_new("(ss)", mpris::kRootInterface, "Identity"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kIdentityTimeoutMilliseconds,
      bridge.cancellable_.get(), &MprisBridge::onIdentity, next);
}

void MprisBridge::onIdentity(GObject* source, GAsyncResult* result, gpointer context) {
  const std::unique_ptr<NameQuestion> question(static_cast<NameQuestion*>(context));
  const glib::CallResult call = glib::finishCall(source, result);
  if (call.cancelled()) return;
  MprisBridge& bridge = *question->bridge;
  const auto entry = bridge.names_.find(question->busName);
  if (entry == bridge.names_.end() || entry->second.connection != question->connection) return;
  if (call.reply) {
    GVariant* boxed = nullptr;
    g_variant_get(call.reply.get(), "(v)", &boxed);
    const glib::Variant value(boxed);
    // The reply is a variant that could hold another type, so it is checked before being read as a
    // string.
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING))
      entry->second.identity = truncatedText(g_variant_get_string(value.get(), nullptr), 256);
  }
  // Set even when the Identity question failed or timed out, so a silent player is still admitted,
  // with an empty identity.
  entry->second.identified = true;
  bridge.admit(question->busName);
}

bool MprisBridge::NameOwner::isSamePlayer(const NameOwner& other) const {
  if (connection == other.connection) return true;
  // Two connections from process 4242 with the same identity count as one player. With different
  // identities they stay two, so a process that hosts several players is not merged into one.
  return processId && other.processId && *processId == *other.processId &&
         identity == other.identity;
}

void MprisBridge::admit(const std::string& busName) {
  const NameOwner& owner = names_.at(busName);
  for (const auto& [followedName, player] : players_) {
    // The lookup relies on each key of players_ having an entry in names_, which removeName keeps
    // true by erasing from both.
    if (names_.at(followedName).isSamePlayer(owner)) {
      say("found " + busName + ", another name of " + followedName);
      return;
    }
  }
  say("found " + busName);
  players_[busName] = std::make_unique<MprisPlayer>(
      connection_.get(), busName, owner.processId, [this, busName] { playerChanged(busName); },
      [this](const std::string& line) { say(line); });
}

void MprisBridge::removeName(const std::string& busName) {
  const auto entry = names_.find(busName);
  if (entry == names_.end()) return;
  // Copied before the erase, because the owner is needed below to find its other names.
  const NameOwner owner = entry->second;
  names_.erase(entry);
  // An alias, or a name still being identified, has no player of its own, so nothing more has to
  // change.
  if (players_.erase(busName) == 0) return;
  say(busName + " left the bus");
  const bool wasFollowed = followed_ == busName;
  if (wasFollowed) followed_.reset();
  // The process may go on under another of its names.
  for (const auto& [name, other] : names_) {
    if (other.identified && other.isSamePlayer(owner)) {
      admit(name);
      // One name is enough to carry the player on; the others remain its aliases.
      break;
    }
  }
  if (!wasFollowed) return;
  reconsider();
  // With no ready player to take over, the widget's state is cleared. A replacement admitted above
  // can be published later, when it reports a change.
  if (!followed_) clearPublished(busName + " left the bus");
}

std::vector<std::string> MprisBridge::namesOf(const std::string& busName) const {
  // The key in players_ comes first, followed by the aliases, so choosePlayer sees the names the
  // same player goes by.
  std::vector<std::string> names{busName};
  const NameOwner& owner = names_.at(busName);
  for (const auto& [name, other] : names_) {
    if (name != busName && other.identified && other.isSamePlayer(owner)) names.push_back(name);
  }
  return names;
}

void MprisBridge::playerChanged(const std::string& busName) {
  reconsider();
  if (followed_ == busName) schedulePublish();
}

void MprisBridge::reconsider() {
  std::vector<PlayerCandidate> candidates;
  for (const auto& [name, player] : players_) {
    if (player->isReady()) {
      candidates.push_back(
          {namesOf(name), player->isPlaying(), player->startedPlaying(), player->lastActive()});
    }
  }
  const auto chosen = choosePlayer(candidates, options_.selection);
  if (chosen == followed_) return;
  // The old player is told before followed_ changes. The lookup holds because removeName resets
  // followed_ when it erases the followed player.
  if (followed_) players_.at(*followed_)->setFollowed(false);
  followed_ = chosen;
  if (!followed_) return;
  say("following " + *followed_);
  players_.at(*followed_)->setFollowed(true);
  schedulePublish();
}

void MprisBridge::schedulePublish(guint delayMilliseconds) {
  // A timer already waiting is kept, so a burst of changes leads to one publish, and the delay
  // given by a later call is not used.
  if (publishSource_ == 0)
    publishSource_ = g_timeout_add(delayMilliseconds, &MprisBridge::onPublishTimer, this);
}

gboolean MprisBridge::onPublishTimer(gpointer self) {
  auto* bridge = static_cast<MprisBridge*>(self);
  // Reset before publish(), which may schedule the next timer when a cover has to wait; with the
  // old id still set, that request would be dropped.
  bridge->publishSource_ = 0;
  bridge->publish();
  return G_SOURCE_REMOVE;
}

void MprisBridge::publish() {
  if (!followed_) return;
  const MprisPlayer& player = *players_.at(*followed_);
  const TrackMetadata& track = player.track();
  if (track.isEmpty()) {
    clearPublished(player.busName() + " has no track");
    return;
  }
  // Published once the position is known: a guess would be corrected at once.
  if (!player.hasPosition()) return;
  const auto key = StarStore::trackKey(player.busName(), track);
  const NowPlayingWidgetSnapshot snapshot =
      publishedSnapshot({track, player.isPlaying(), player.position(), player.positionReadAt(),
                         player.upcoming(), key && StarStore::isStarred(*key)});
  const CoverChoice cover = chooseCover(track, player.processId());
  // While no key is stored, the comparison differs even from the 0 of no cover. The first publish
  // thus replaces a cover left from before, also when the track has none.
  const bool coverChanged = storedCoverKey_ != cover.key;
  if (!coverChanged && published_ && showsTheSame(*published_, snapshot)) return;
  // The cover goes first, so a widget that reloads on the new record finds it;
  // when covers come faster than the budget allows, the record waits with it.
  if (coverChanged && !storeCover(player, cover)) return;
  // When a new cover goes with an unchanged record, the work ends here: the cover has been dealt
  // with and the record need not be saved again.
  if (published_ && showsTheSame(*published_, snapshot)) return;
  // On failure published_ keeps its old value, so the next publish tries the record again.
  if (const auto failure = NowPlayingWidgetStoreWrites::save(snapshot)) {
    say("could not publish " + platform::quotedForLog(snapshot.title()) + ": " + *failure);
    return;
  }
  statePublished_ = true;
  published_ = snapshot;
  say("published " + platform::quotedForLog(snapshot.title()) + " (" +
      (snapshot.isPlaying() ? "playing" : "paused") + ")");
}

// Returns false just when the cover has to wait for the budget, with a timer set to publish again.
// A cover that is missing, refused or not stored returns true, so it does not hold back the
// track's record.
bool MprisBridge::storeCover(const MprisPlayer& player, const CoverChoice& cover) {
  const platform::Date now = platform::Date::now();
  if (const auto turn = coverBudget_.waitUntil(now)) {
    const double waitSeconds = turn->timeIntervalSince(now);
    // Rounded up so the timer does not aim short of the turn: 0.2304 s becomes 231 ms, where
    // cutting to 230 ms could wake too early and wait again.
    schedulePublish(static_cast<guint>(std::ceil(waitSeconds * 1000)));
    return false;
  }
  ArtworkReading artwork;
  if (cover.kind == CoverChoice::Kind::embedded) {
    artwork = embeddedArtwork_.read(cover.where).artwork;
    // The folder is searched when the audio file was read and holds no picture. A problem, such as
    // a picture over the size bound, is reported instead.
    if (!artwork.bytes && artwork.problem.empty()) artwork = readCoverBeside(cover.where);
  } else if (cover.kind == CoverChoice::Kind::address) {
    artwork = readArtwork(cover.where);
  }
  if (!artwork.problem.empty()) {
    say(player.busName() + ": cover " + platform::quotedForLog(cover.where) +
        " not taken: " + artwork.problem);
  }
  const std::size_t size = artwork.bytes ? artwork.bytes->size() : 0;
  // Counted even at zero bytes, because that still starts the minimum interval and so limits how
  // often failing covers are tried.
  coverBudget_.spend(size, now);
  // 0 stands for no cover. Setting the low bit keeps the digest of real bytes away from it: a hash
  // of 6 becomes 7.
  std::size_t digest = 0;
  if (artwork.bytes) {
    const auto& bytes = artwork.bytes->bytes();
    digest = std::hash<std::string_view>()(
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) |
             1;
  }
  // The same bytes under another name (the next track of one album) are not written again.
  if (digest != storedCoverDigest_) {
    if (const auto failure = NowPlayingWidgetStoreWrites::saveArtworkData(artwork.bytes)) {
      say("could not store the cover: " + *failure);
      // Neither the key nor the digest is updated, so a later publish sees the cover as changed
      // and tries it again.
      return true;
    }
    storedCoverDigest_ = digest;
  }
  // Also recorded when the cover was refused, so the same unusable cover is not read and reported
  // at each publish.
  storedCoverKey_ = cover.key;
  return true;
}

void MprisBridge::clearPublished(const std::string& reason) {
  if (!statePublished_) return;
  if (const auto failure = NowPlayingWidgetStoreWrites::clear()) {
    say("could not clear the published state (" + reason + "): " + *failure);
    // statePublished_ stays set, so a later call tries to clear again.
    return;
  }
  statePublished_ = false;
  // What was stored is forgotten as well, so if the same track comes back, its cover and record
  // are both written again.
  published_.reset();
  storedCoverKey_.reset();
  storedCoverDigest_.reset();
  say("cleared the published state: " + reason);
}

std::variant<MprisCommand, std::string> MprisBridge::decide(const Message& message) const {
  if (!followed_) {
    return options_.selection.player
               ? "the player " + *options_.selection.player + " is not on the bus"
               : std::string("no MPRIS player to follow is on the bus");
  }
  const MprisPlayer& player = *players_.at(*followed_);
  PlayerAbilities abilities = player.abilities();
  // The player's own abilities do not settle this; whether a star can be kept depends on StarStore
  // having a key for the track.
  abilities.hasTrackKey = StarStore::trackKey(player.busName(), player.track()).has_value();
  return commandFor(message, abilities);
}

void MprisBridge::perform(const Message& message,
                          const platform::IntentDeliveryListener::Answer& answer) {
  // Decided afresh: the player may have changed since the message was checked.
  const auto decision = decide(message);
  if (const auto* refusal = std::get_if<std::string>(&decision)) {
    answer(*refusal);
    return;
  }
  const MprisCommand& command = std::get<MprisCommand>(decision);
  MprisPlayer& player = *players_.at(*followed_);
  if (command.action == MprisCommand::Action::toggleStar) {
    // The key can be dereferenced because commandFor gives toggleStar just when decide found one
    // for this same player and track.
    const auto starred = StarStore::toggle(*StarStore::trackKey(player.busName(), player.track()));
    if (!starred) {
      answer(std::string("the star store cannot be written"));
      return;
    }
    say(std::string(*starred ? "starred " : "unstarred ") +
        platform::quotedForLog(player.track().title));
    // Called directly, not through the timer, so the new star is offered to the widget before the
    // answer goes out.
    publish();
    answer(std::nullopt);
    return;
  }
  say(message.value + " asked of " + player.busName());
  // The answer is given when the player has replied, which may be after this method returned, so
  // the callback holds copies of the message's text and the bus name.
  player.perform(command, [this, answer, what = message.value,
                           busName = player.busName()](const std::optional<std::string>& refusal) {
    if (refusal) {
      say(what + ": " + busName + " did not do it: " + *refusal);
    } else {
      say(what + ": done by " + busName);
    }
    answer(refusal);
  });
}

}  // namespace melodrift
