/*
 * Mirrors the player engine onto D-Bus and carries clients' requests back. start() connects,
 * registers the object with its three handlers and makes the first announcement; from then on the
 * owner has to call update() after a change, since nothing here watches the engine. Requests do
 * not alter the engine directly, which is held const: they become messages for perform_, and the
 * reason it may return is the client's refusal. The announced fields keep what the last update()
 * sent, so that the next one can recognise a new queue or a jump in position.
 */
#include "apps/demo-player/MprisPresence.h"

#include <cmath>

#include "platform/mpris/MprisNames.h"
#include "platform/mpris/SessionBus.h"

namespace melodrift {
namespace {

using Message = platform::IntentDeliveryListener::Message;

// A jump of the position by more than this, within one track, is a seek.
constexpr double kSeekToleranceSeconds = 0.5;

// MPRIS counts time in whole microseconds: 1.5 seconds becomes 1500000. Rounding avoids losing one
// to a product that lands just under a whole number.
gint64 microseconds(double seconds) { return static_cast<gint64>(std::llround(seconds * 1e6)); }

// GDBus takes over the invocation with the reply, so each path through call() must answer exactly
// once and not use it afterwards. A null value sends an empty reply, which means done.
void answer(GDBusMethodInvocation* invocation, const std::optional<std::string>& refusal) {
  if (refusal) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.mpris.MediaPlayer2.Error.Refused",
                                               refusal->c_str());
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

void notSupported(GDBusMethodInvocation* invocation, const std::string& method) {
  g_dbus_method_invocation_return_dbus_error(
      invocation, "org.freedesktop.DBus.Error.NotSupported",
      (method + " is not supported by the demo player").c_str());
}

}  // namespace

// Returns null when the bus cannot be reached or the object cannot be published; `reason` is
// handed to both steps to explain it.
std::unique_ptr<MprisPresence> MprisPresence::start(const PlayerEngine& engine, Perform perform,
                                                    std::string& reason) {
  auto connection = mpris::connectToSessionBus(reason);
  if (!connection) return nullptr;
  std::unique_ptr<MprisPresence> presence(
      new MprisPresence(engine, std::move(perform), std::move(connection)));
  mpris::MprisObject::Handlers handlers;
  // The handlers hold this plain pointer. It stays valid when the unique_ptr is moved, because the
  // object itself keeps its address, and copying is deleted.
  MprisPresence* self = presence.get();
  handlers.method = [self](const std::string& interfaceName, const std::string& method,
                           GVariant* parameters, GDBusMethodInvocation* invocation) {
    self->call(interfaceName, method, parameters, invocation);
  };
  handlers.write = [self](const std::string&, const std::string& property, GVariant* value) {
    return self->write(property, value);
  };
  // Position changes with the clock, so it is worked out from the engine when asked for and is
  // absent from the properties update() sends. Null marks a property that is not computed here.
  handlers.live = [self](const std::string& interfaceName,
                         const std::string& property) -> GVariant* {
    if (interfaceName != mpris::kPlayerInterface || property != "Position") return nullptr;
    return g_variant_new_int64(microseconds(self->engine_.elapsed(platform::Date::now())));
  };
  presence->object_ = mpris::MprisObject::publish(presence->connection_.get(), kBusName,
                                                  /*withTrackList=*/true, handlers, reason);
  if (!presence->object_) return nullptr;
  // Passed with length 0, so both lists are empty string arrays: this player opens no URIs from
  // clients.
  const char* schemes[] = {nullptr};
  presence->object_->update(mpris::kRootInterface,
                            {{"CanQuit", g_variant_new_boolean(FALSE)},
                             {"CanRaise", g_variant_new_boolean(TRUE)},
                             {"HasTrackList", g_variant_new_boolean(TRUE)},
                             {"Identity", g_variant_new_string("Melodrift Demo Player")},
                             {"DesktopEntry", g_variant_new_string("melodrift-demo-player")},
                             {"SupportedUriSchemes", g_variant_new_strv(schemes, 0)},
                             {"SupportedMimeTypes", g_variant_new_strv(schemes, 0)}});
  presence->object_->update(mpris::kTrackListInterface,
                            {{"CanEditTracks", g_variant_new_boolean(FALSE)}});
  // The first call finds announcedQueue_ empty and announcedTrack_ unset. It therefore publishes
  // the track list, but cannot mistake the starting position for a seek.
  presence->update(platform::Date::now());
  return presence;
}

// Keeps a reference to the engine, which must outlive this object. connection_ is declared before
// object_, so the published object is destroyed while the connection is still held.
MprisPresence::MprisPresence(const PlayerEngine& engine, Perform perform,
                             glib::Object<GDBusConnection> connection)
    : engine_(engine), perform_(std::move(perform)), connection_(std::move(connection)) {}

MprisPresence::~MprisPresence() = default;

bool MprisPresence::connected() const { return !g_dbus_connection_is_closed(connection_.get()); }

// Returns a floating reference for the caller to pass on. The index counts in playlist order, not
// queue order, and must be below tracks().size(), as it is not checked here.
GVariant* MprisPresence::metadata(std::size_t playlistIndex) const {
  const PlaylistTrack& track = engine_.tracks()[playlistIndex];
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  // The id is built from the playlist index, so a track keeps its id when shuffling moves it in
  // the queue.
  const std::string id = kTrackIdPrefix + std::to_string(playlistIndex);
  g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(id.c_str()));
  g_variant_builder_add(&builder, "{sv}", "mpris:length",
                        g_variant_new_int64(microseconds(track.durationSeconds)));
  g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(track.title.c_str()));
  const char* artists[] = {track.artist.c_str(), nullptr};
  g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
  g_variant_builder_add(&builder, "{sv}", "xesam:album", g_variant_new_string(track.album.c_str()));
  if (track.coverPath) {
    // A path that cannot be turned into a URI just leaves the cover out; the rest of the metadata
    // is still sent.
    if (char* uri = g_filename_to_uri(track.coverPath->c_str(), nullptr, nullptr)) {
      g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(uri));
      g_free(uri);
    }
  }
  return g_variant_builder_end(&builder);
}

// Lists ids in playing order: a queue of 2, 0, 1 gives paths ending in 2, 0 and 1.
GVariant* MprisPresence::trackIds() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_OBJECT_PATH_ARRAY);
  for (const std::size_t index : engine_.queue()) {
    g_variant_builder_add(&builder, "o", (kTrackIdPrefix + std::to_string(index)).c_str());
  }
  return g_variant_builder_end(&builder);
}

// Reverses the id made from kTrackIdPrefix and an index. Ids come from clients, so a foreign
// prefix, an empty or non-numeric tail, or an index past the playlist gives nothing.
std::optional<std::size_t> MprisPresence::playlistIndexOf(const std::string& trackId) const {
  const std::string prefix = kTrackIdPrefix;
  if (trackId.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string digits = trackId.substr(prefix.size());
  // Nine digits reach at most 999999999, which fits an unsigned long, so stoul below can neither
  // overflow nor meet a character it would reject.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const std::size_t index = std::stoul(digits);
  if (index >= engine_.tracks().size()) return std::nullopt;
  return index;
}

void MprisPresence::update(platform::Date now) {
  const std::size_t current = engine_.queue()[engine_.position()];
  const double position = engine_.elapsed(now);
  // Compared before announcedQueue_ is overwritten below. Skipping within the same queue leaves
  // this false, so the track list is sent only after a reorder.
  const bool queueChanged = engine_.queue() != announcedQueue_;
  object_->update(
      mpris::kPlayerInterface,
      {{"PlaybackStatus", g_variant_new_string(engine_.isPlaying() ? "Playing" : "Paused")},
       {"LoopStatus", g_variant_new_string("Playlist")},
       {"Rate", g_variant_new_double(1.0)},
       {"MinimumRate", g_variant_new_double(1.0)},
       {"MaximumRate", g_variant_new_double(1.0)},
       {"Volume", g_variant_new_double(1.0)},
       {"Shuffle", g_variant_new_boolean(engine_.isShuffled())},
       {"Metadata", metadata(current)},
       {"CanGoNext", g_variant_new_boolean(TRUE)},
       {"CanGoPrevious", g_variant_new_boolean(TRUE)},
       {"CanPlay", g_variant_new_boolean(TRUE)},
       {"CanPause", g_variant_new_boolean(TRUE)},
       {"CanSeek", g_variant_new_boolean(FALSE)},
       {"CanControl", g_variant_new_boolean(TRUE)}});
  if (queueChanged) {
    object_->update(mpris::kTrackListInterface, {{"Tracks", trackIds()}});
    const std::string currentId = kTrackIdPrefix + std::to_string(current);
    // trackIds() is called again because "@ao" consumes a floating reference; the array given to
    // the property above is not reused.
    object_->emit(
        mpris::kTrackListInterface, "TrackListReplaced",
        g_variant_new("(@ao@o)", trackIds(), g_variant_new_object_path(currentId.c_str())));
    announcedQueue_ = engine_.queue();
  }
  // The same track, somewhere the clock alone would not have taken it: a restart.
  const double expected =
      announcedPosition_ + (announcedPlaying_ ? now.timeIntervalSince(announcedAt_) : 0.0);
  // On a track change the position starts over anyway and the new metadata tells clients, so only
  // an unchanged track can count as seeked.
  if (announcedTrack_ == current && std::abs(position - expected) > kSeekToleranceSeconds) {
    object_->emit(mpris::kPlayerInterface, "Seeked", g_variant_new("(x)", microseconds(position)));
  }
  // Stored last, as the checks above need the previous values.
  announcedTrack_ = current;
  announcedPosition_ = position;
  announcedAt_ = now;
  announcedPlaying_ = engine_.isPlaying();
}

void MprisPresence::call(const std::string& interfaceName, const std::string& method,
                         GVariant* parameters, GDBusMethodInvocation* invocation) {
  // Passes the name to perform_ and answers with its outcome. The names must match those
  // PlayerEngine::perform() compares against.
  auto intent = [&](const char* name) {
    answer(invocation, perform_(Message{Message::Kind::intent, name}));
  };
  const bool playing = engine_.isPlaying();
  if (interfaceName == mpris::kRootInterface) {
    if (method == "Raise")
      return answer(invocation, perform_(Message{Message::Kind::openURL, "myapp://now-playing"}));
    return notSupported(invocation, method);
  }
  if (interfaceName == mpris::kTrackListInterface) {
    if (method != "GetTracksMetadata") return notSupported(invocation, method);
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ao)", &ids);
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("aa{sv}"));
    const char* id = nullptr;
    // "&o" lends the string from the message without copying it, so `id` is not freed; only the
    // iterator is.
    while (g_variant_iter_next(ids, "&o", &id)) {
      // Unknown ids are left out, as MPRIS asks.
      if (const auto index = playlistIndexOf(id))
        g_variant_builder_add_value(&list, metadata(*index));
    }
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aa{sv})", &list));
    return;
  }
  if (method == "PlayPause") return intent("TogglePlaybackIntent");
  if (method == "Next") return intent("SkipNextIntent");
  if (method == "Previous") return intent("SkipPreviousIntent");
  // The only playback intent is a toggle. Play while playing must therefore succeed without
  // sending it, or it would pause the music.
  if (method == "Play")
    return playing ? answer(invocation, std::nullopt) : intent("TogglePlaybackIntent");
  // Stop acts as a pause and keeps the position; when already paused, both just succeed.
  if (method == "Pause" || method == "Stop") {
    return playing ? intent("TogglePlaybackIntent") : answer(invocation, std::nullopt);
  }
  // CanSeek is false: MPRIS asks that seeking then does nothing.
  if (method == "Seek" || method == "SetPosition") return answer(invocation, std::nullopt);
  notSupported(invocation, method);
}

// Shuffle is the only writable property; other names and non-boolean values are refused with
// false. A write that matches the current state succeeds without an intent, since the intent would
// flip it. perform_ returns nothing on success, hence the negation.
bool MprisPresence::write(const std::string& property, GVariant* value) {
  if (property != "Shuffle" || !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return false;
  if ((g_variant_get_boolean(value) != FALSE) == engine_.isShuffled()) return true;
  return !perform_(Message{Message::Kind::intent, "ToggleShuffleIntent"});
}

}  // namespace melodrift
