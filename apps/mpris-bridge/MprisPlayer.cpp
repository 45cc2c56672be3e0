/*
 * Mirrors one player through three D-Bus proxies (root, player, track list) that are created
 * asynchronously and may arrive in any order. Property changes and signals update the cached track
 * and the activity counters, then end in notify(), which stays silent until the player proxy has
 * been read. While the player is followed, a property change on the player proxy first triggers a
 * fresh position reading, and the notification comes with its answer. Upcoming tracks take a
 * separate path, from a list of ids to a metadata call whose late answers are recognised by a
 * generation number. One cancellable covers these calls, and callbacks check for cancellation
 * before touching the object.
 */
#include "apps/mpris-bridge/MprisPlayer.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/LogText.h"
#include "platform/mpris/MprisNames.h"

namespace melodrift {
namespace {

// Answers that take longer than this are given up; the player is slow, not the bridge.
constexpr int kReplyTimeoutMilliseconds = 1000;

// Watching a name must not launch its player, hence no auto-start. Values that a change signal
// merely names as invalidated are fetched by the proxy, because the code here reads properties
// from its cache.
const GDBusProxyFlags kProxyFlags = static_cast<GDBusProxyFlags>(
    G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START | G_DBUS_PROXY_FLAGS_GET_INVALIDATED_PROPERTIES);

// A missing proxy, an uncached property and a value of another type all count as false, so a
// capability is reported only when the player states it.
bool cachedBool(GDBusProxy* proxy, const char* name) {
  if (proxy == nullptr) return false;
  const glib::Variant value(g_dbus_proxy_get_cached_property(proxy, name));
  return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(value.get());
}

// A property can be announced with its new value in `changed` or by name alone in `invalidated`;
// either one counts.
bool mentions(GVariant* changed, const gchar* const* invalidated, const char* name) {
  if (changed != nullptr && g_variant_is_of_type(changed, G_VARIANT_TYPE_VARDICT)) {
    const glib::Variant value(g_variant_lookup_value(changed, name, nullptr));
    if (value) return true;
  }
  for (auto entry = invalidated; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strcmp(*entry, name) == 0) return true;
  }
  return false;
}

// What an asynchronous call needs when it finishes.
struct CallContext {
  MprisPlayer* player;
  // The value of upcomingGeneration_ when the call was sent, compared again when the answer
  // arrives.
  std::uint64_t generation;
  std::string what;
};

}  // namespace

MprisPlayer::MprisPlayer(GDBusConnection* connection, std::string busName,
                         std::optional<pid_t> processId, Changed changed, Log log)
    : connection_(connection),
      busName_(std::move(busName)),
      processId_(processId),
      changed_(std::move(changed)),
      log_(std::move(log)),
      cancellable_(g_cancellable_new()) {
  // Appearing on the bus counts as activity, so a new player starts with a higher lastActive_ than
  // those already known.
  markActive();
  for (const char* interface :
       {mpris::kRootInterface, mpris::kPlayerInterface, mpris::kTrackListInterface}) {
    g_dbus_proxy_new(connection_, kProxyFlags, nullptr, busName_.c_str(), mpris::kObjectPath,
                     interface, cancellable_.get(), &MprisPlayer::onProxyReady, this);
  }
}

MprisPlayer::~MprisPlayer() {
  // Every callback still on its way sees the cancellation and leaves `this` alone.
  g_cancellable_cancel(cancellable_.get());
  // The list is moved out first because a command's completion callback erases from commands_; run
  // from this loop, it would otherwise change the list being walked.
  const auto pending = std::move(commands_);
  for (const auto& command : pending) command->abandon("the player left the bus");
  for (GDBusProxy* proxy : {root_, player_, trackList_}) {
    if (proxy == nullptr) continue;
    // Someone else may still hold a reference to the proxy, so the handlers that carry `this` are
    // removed before ours is given up.
    g_signal_handlers_disconnect_by_data(proxy, this);
    g_object_unref(proxy);
  }
}

void MprisPlayer::onProxyReady(GObject* /*source*/, GAsyncResult* result, gpointer self) {
  GError* failure = nullptr;
  GDBusProxy* proxy = g_dbus_proxy_new_finish(result, &failure);
  const glib::Error owned(failure);
  // Cancellation means the object may already be destroyed, so `self` is not even cast before this
  // check. The error is still freed, by `owned`.
  if (glib::isCancelled(failure)) return;
  auto* player = static_cast<MprisPlayer*>(self);
  if (proxy == nullptr) {
    player->log_(player->busName_ +
                 ": cannot follow it: " + platform::quotedForLog(glib::messageOf(failure)));
    return;
  }
  player->proxyReady(proxy);
}

// Takes over the reference to the proxy; the destructor releases it. For the player interface the
// order matters: metadata and status are read before ready_ is set, so the first notification
// already shows a complete track and state.
void MprisPlayer::proxyReady(GDBusProxy* proxy) {
  const std::string interface = g_dbus_proxy_get_interface_name(proxy);
  g_signal_connect(proxy, "g-properties-changed", G_CALLBACK(&MprisPlayer::onPropertiesChanged),
                   this);
  g_signal_connect(proxy, "g-signal", G_CALLBACK(&MprisPlayer::onSignal), this);
  if (interface == mpris::kRootInterface) {
    root_ = proxy;
    notify();
  } else if (interface == mpris::kPlayerInterface) {
    player_ = proxy;
    readMetadata();
    notePlaybackStatus();
    ready_ = true;
    // setFollowed() may have run before this proxy existed and then asked nothing, so its
    // questions are asked here.
    if (followed_) {
      requestPosition();
      refreshUpcoming(/*force=*/true);
    }
    notify();
  } else {
    trackList_ = proxy;
    // If the track list arrives before the player proxy, the current track id is still empty and
    // this finds nothing; the player branch above then asks again.
    refreshUpcoming(/*force=*/true);
  }
}

void MprisPlayer::onPropertiesChanged(GDBusProxy* proxy, GVariant* changed,
                                      const gchar* const* invalidated, gpointer self) {
  auto* player = static_cast<MprisPlayer*>(self);
  if (proxy == player->player_) {
    // A copy, because readMetadata() overwrites track_ and the comparisons below need the old
    // value. Metadata sent again unchanged therefore does not count as activity.
    const TrackMetadata trackBefore = player->track_;
    if (mentions(changed, invalidated, "Metadata")) player->readMetadata();
    if (mentions(changed, invalidated, "PlaybackStatus")) player->notePlaybackStatus();
    if (player->track_ != trackBefore) player->markActive();
    if (!player->followed_) {
      player->notify();
      return;
    }
    if (player->track_.trackId != trackBefore.trackId) player->refreshUpcoming(/*force=*/false);
    // No notify() here: onPosition() sends it once the new position is in, so a new track is not
    // announced with the old track's position.
    player->requestPosition();
  } else if (proxy == player->trackList_) {
    player->refreshUpcoming(/*force=*/false);
  } else {
    player->notify();
  }
}

void MprisPlayer::onSignal(GDBusProxy* proxy, const gchar* /*sender*/, const gchar* name,
                           GVariant* parameters, gpointer self) {
  auto* player = static_cast<MprisPlayer*>(self);
  if (proxy == player->player_ && std::strcmp(name, "Seeked") == 0) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(x)"))) {
      player->log_(player->busName_ + ": a Seeked signal of type " +
                   g_variant_get_type_string(parameters) + ", not (x); position read again");
      player->requestPosition();
      return;
    }
    gint64 microseconds = 0;
    g_variant_get(parameters, "(x)", &microseconds);
    player->markActive();
    // Seeked carries the new position itself, so no reading is needed. For example, 83500000
    // microseconds become 83.5 seconds, and a negative value becomes 0.
    player->positionSeconds_ = std::max(0.0, static_cast<double>(microseconds) / 1e6);
    player->positionReadAt_ = platform::Date::now();
    player->notify();
  } else if (proxy == player->trackList_) {
    // TrackListReplaced, TrackAdded, TrackRemoved, TrackMetadataChanged.
    player->refreshUpcoming(/*force=*/true);
  }
}

void MprisPlayer::readMetadata() {
  std::vector<std::string> problems;
  const glib::Variant metadata(g_dbus_proxy_get_cached_property(player_, "Metadata"));
  track_ = readTrackMetadata(metadata.get(), problems);
  for (const auto& problem : problems) log_(busName_ + ": metadata: " + problem);
}

// Both counters come from one clock shared by all players, so their values can be compared between
// players. If the clock stands at 7 when play starts, lastActive_ and startedPlaying_ both become
// 8; a later pause moves lastActive_ to 9 and leaves startedPlaying_ at 8.
void MprisPlayer::notePlaybackStatus() {
  const bool playing = isPlaying();
  if (playing != wasPlaying_) markActive();
  if (playing && !wasPlaying_) startedPlaying_ = lastActive_;
  wasPlaying_ = playing;
}

void MprisPlayer::setFollowed(bool followed) {
  if (followed == followed_) return;
  followed_ = followed;
  // A position from an earlier time of being followed is out of date, so hasPosition() stays false
  // until a new reading arrives.
  positionKnown_ = false;
  if (!followed_ || player_ == nullptr) return;
  requestPosition();
  refreshUpcoming(/*force=*/true);
}

bool MprisPlayer::isPlaying() const {
  if (player_ == nullptr) return false;
  const glib::Variant status(g_dbus_proxy_get_cached_property(player_, "PlaybackStatus"));
  return status && g_variant_is_of_type(status.get(), G_VARIANT_TYPE_STRING) &&
         std::strcmp(g_variant_get_string(status.get(), nullptr), "Playing") == 0;
}

PlayerAbilities MprisPlayer::abilities() const {
  PlayerAbilities abilities;
  abilities.isPlaying = isPlaying();
  abilities.canControl = cachedBool(player_, "CanControl");
  abilities.canPlay = cachedBool(player_, "CanPlay");
  abilities.canPause = cachedBool(player_, "CanPause");
  abilities.canGoNext = cachedBool(player_, "CanGoNext");
  abilities.canGoPrevious = cachedBool(player_, "CanGoPrevious");
  abilities.canRaise = cachedBool(root_, "CanRaise");
  if (player_ != nullptr) {
    // Set only when the player offers a boolean Shuffle, which keeps "has no shuffle" apart from
    // "shuffle is off".
    const glib::Variant shuffle(g_dbus_proxy_get_cached_property(player_, "Shuffle"));
    if (shuffle && g_variant_is_of_type(shuffle.get(), G_VARIANT_TYPE_BOOLEAN)) {
      abilities.shuffle = g_variant_get_boolean(shuffle.get()) != FALSE;
    }
  }
  return abilities;
}

void MprisPlayer::requestPosition() {
  if (!followed_) return;
  // One reading at a time: changes that come meanwhile are served by one more.
  if (positionInFlight_) {
    positionStale_ = true;
    return;
  }
  positionInFlight_ = true;
  // Asks the player directly instead of the proxy's cache: MPRIS players do not announce Position
  // as it advances, so a cached value would be old.
  g_dbus_connection_call(
      connection_, busName_.c_str(), mpris::kObjectPath, mpris::kPropertiesInterface, "Get",
      g_variant_new("(ss)", mpris::kPlayerInterface, "Position"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kReplyTimeoutMilliseconds, cancellable_.get(),
      &MprisPlayer::onPosition, this);
}

void MprisPlayer::onPosition(GObject* source, GAsyncResult* result, gpointer self) {
  const glib::CallResult call = glib::finishCall(source, result);
  if (call.cancelled()) return;
  auto* player = static_cast<MprisPlayer*>(self);
  player->positionInFlight_ = false;
  std::optional<double> position;
  std::string problem = platform::quotedForLog(glib::messageOf(call.error.get()));
  if (call.reply) {
    GVariant* boxed = nullptr;
    g_variant_get(call.reply.get(), "(v)", &boxed);
    const glib::Variant value(boxed);
    if (const auto microseconds = microsecondsOf(value.get())) position = *microseconds / 1e6;
    if (!position) problem = std::string("it has type ") + g_variant_get_type_string(value.get());
  }
  // Logged once per player, since a player without a readable Position would otherwise fill the
  // log at each change. The position still counts as known, at 0, so waiting on hasPosition()
  // ends.
  if (!position && !player->positionFailureLogged_) {
    player->positionFailureLogged_ = true;
    player->log_(player->busName_ + ": cannot read Position (" + problem + "); taken as 0");
  }
  player->positionSeconds_ = std::max(0.0, position.value_or(0.0));
  player->positionReadAt_ = platform::Date::now();
  player->positionKnown_ = true;
  player->notify();
  // Cleared before asking again, so three changes during one reading lead to one further reading,
  // not three. If the player is no longer followed, requestPosition() does nothing.
  if (player->positionStale_) {
    player->positionStale_ = false;
    player->requestPosition();
  }
}

// Collects the ids after the current track, up to kMaxUpcomingTracks: with tracks /a, /b, /c, /d
// and /b playing, that is /c and /d. Nothing is collected when the current id is empty or not in
// the list. Without `force`, an unchanged list of ids is not asked about again.
void MprisPlayer::refreshUpcoming(bool force) {
  std::vector<std::string> following;
  if (trackList_ != nullptr && followed_) {
    const glib::Variant tracks(g_dbus_proxy_get_cached_property(trackList_, "Tracks"));
    if (tracks && g_variant_is_of_type(tracks.get(), G_VARIANT_TYPE_OBJECT_PATH_ARRAY)) {
      bool afterCurrent = false;
      GVariantIter iterator;
      g_variant_iter_init(&iterator, tracks.get());
      const char* id = nullptr;
      while (g_variant_iter_next(&iterator, "&o", &id) && following.size() < kMaxUpcomingTracks) {
        // Appending comes before the comparison, so the current track itself is left out.
        if (afterCurrent) following.emplace_back(id);
        if (!track_.trackId.empty() && track_.trackId == id) afterCurrent = true;
      }
    }
  }
  if (!force && following == upcomingAskedFor_) return;
  upcomingAskedFor_ = following;
  // Raised even when there is nothing to ask, so that an answer still on its way cannot bring back
  // a list that was just cleared.
  const std::uint64_t generation = ++upcomingGeneration_;
  if (following.empty()) {
    if (!upcoming_.empty()) {
      upcoming_.clear();
      notify();
    }
    return;
  }
  GVariantBuilder ids;
  g_variant_builder_init(&ids, G_VARIANT_TYPE_OBJECT_PATH_ARRAY);
  for (const auto& id : following) g_variant_builder_add(&ids, "o", id.c_str());
  g_dbus_proxy_call(trackList_, "GetTracksMetadata", g_variant_new("(ao)", &ids),
                    G_DBUS_CALL_FLAGS_NO_AUTO_START, kReplyTimeoutMilliseconds, cancellable_.get(),
                    &MprisPlayer::onTracksMetadata,
                    new CallContext{this, generation, "GetTracksMetadata"});
}

void MprisPlayer::onTracksMetadata(GObject* source, GAsyncResult* result, gpointer context) {
  const std::unique_ptr<CallContext> call(static_cast<CallContext*>(context));
  GError* failure = nullptr;
  const glib::Variant reply(g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, &failure));
  const glib::Error owned(failure);
  if (glib::isCancelled(failure)) return;
  MprisPlayer& player = *call->player;
  // A newer question is on its way; its answer counts.
  if (call->generation != player.upcomingGeneration_) return;
  if (!reply || !g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(aa{sv})"))) {
    player.log_(player.busName_ + ": " + call->what + " gave no usable answer (" +
                (reply ? std::string("type ") + g_variant_get_type_string(reply.get())
                       : platform::quotedForLog(glib::messageOf(failure))) +
                "); no upcoming tracks");
    player.upcoming_.clear();
    player.notify();
    return;
  }
  std::vector<UpcomingTrackSnapshot> upcoming;
  const glib::Variant list(g_variant_get_child_value(reply.get(), 0));
  GVariantIter iterator;
  g_variant_iter_init(&iterator, list.get());
  // Each entry comes with its own reference, which `owned` drops, also when the loop is left
  // early. Metadata problems of upcoming tracks are not logged.
  while (GVariant* entry = g_variant_iter_next_value(&iterator)) {
    const glib::Variant owned(entry);
    std::vector<std::string> ignored;
    const TrackMetadata track = readTrackMetadata(entry, ignored);
    upcoming.emplace_back(track.title, track.artist());
    if (upcoming.size() == kMaxUpcomingTracks) break;
  }
  player.upcoming_ = std::move(upcoming);
  player.notify();
}

void MprisPlayer::notify() {
  if (ready_) changed_();
}

void MprisPlayer::perform(const MprisCommand& command, Outcome outcome) {
  // commands_ keeps the command alive while its calls are under way; the callback reports the
  // outcome first and then removes the command by its address.
  commands_.push_back(std::make_unique<PlayerCommand>(
      connection_, busName_, command, cancellable_.get(),
      [this, outcome = std::move(outcome)](PlayerCommand& done,
                                           const std::optional<std::string>& refusal) {
        outcome(refusal);
        commands_.remove_if([&](const auto& kept) { return kept.get() == &done; });
      }));
}

}  // namespace melodrift
