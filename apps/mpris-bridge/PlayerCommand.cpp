/*
 * Carries one command to a player over D-Bus as a chain of asynchronous calls that all end in
 * finish(). Except for raise, the path is observe() for the state before, call(), then observe()
 * again until whatStayed() sees a change or the deadline nears. observed() serves both ends of
 * that path and tells them apart by called_. Callbacks get a raw pointer to the command, so each
 * looks at its result for cancellation before it touches the object.
 */
#include "apps/mpris-bridge/PlayerCommand.h"

#include <cmath>

#include "apps/mpris-bridge/TrackMetadata.h"
#include "platform/foundation/LogText.h"
#include "platform/mpris/GLibHandles.h"
#include "platform/mpris/MprisNames.h"

namespace melodrift {
namespace {

using Action = MprisCommand::Action;

// Players apply a change a moment after they answer (mpDris2 hears it back
// from mpd): the state is read again this often until the budget is spent.
constexpr guint kRetryMilliseconds = 100;
// Bounds each call by itself; the deadline is only looked at between calls. A read started just
// before 2500 ms can therefore end the command as late as about 3500 ms.
constexpr int kCallTimeoutMilliseconds = 1000;
// A previous that restarts the track moves the position back at least this far.
constexpr double kRestartSeconds = 1.0;

const char* methodOf(Action action) {
  switch (action) {
    case Action::playPause:
      return "PlayPause";
    case Action::next:
      return "Next";
    case Action::previous:
      return "Previous";
    case Action::raise:
      return "Raise";
    // Shuffle is a property write, so call() and onCalled() branch on it before they ask for a
    // method name; null must not be used as one.
    case Action::setShuffle:
    case Action::toggleStar:
      break;
  }
  return nullptr;
}

std::string onOff(bool value) { return value ? "on" : "off"; }

}  // namespace

// The deadline runs from here, so the first read and the call itself use up part of the budget.
// The connection and cancellable are kept as plain pointers without taking a reference: the owner
// keeps them alive while the command runs.
PlayerCommand::PlayerCommand(GDBusConnection* connection, std::string busName, MprisCommand command,
                             GCancellable* cancellable, Finished finished)
    : connection_(connection),
      busName_(std::move(busName)),
      command_(command),
      cancellable_(cancellable),
      finished_(std::move(finished)),
      deadline_(std::chrono::steady_clock::now() + kBudget) {
  // Raise changes nothing a property shows: its answer is all there is.
  if (command_.action == Action::raise) {
    call();
  } else {
    observe();
  }
}

PlayerCommand::~PlayerCommand() {
  // The timer holds a raw pointer to this object and must not outlive it. A D-Bus call still under
  // way is not stopped here but through the cancellable, so the owner cancels that before dropping
  // a command in mid-call.
  if (retrySource_ != 0) g_source_remove(retrySource_);
}

void PlayerCommand::observe() {
  // One GetAll brings the properties in a single reply instead of mixing several reads. With
  // NO_AUTO_START, asking a player that has quit fails rather than launching it again.
  g_dbus_connection_call(connection_, busName_.c_str(), mpris::kObjectPath,
                         mpris::kPropertiesInterface, "GetAll",
                         g_variant_new("(s)", mpris::kPlayerInterface), G_VARIANT_TYPE("(a{sv})"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMilliseconds, cancellable_,
                         &PlayerCommand::onObserved, this);
}

void PlayerCommand::onObserved(GObject* source, GAsyncResult* result, gpointer self) {
  const glib::CallResult call = glib::finishCall(source, result);
  // This comes before the cast and any use of self, since after a cancel the command may already
  // be destroyed.
  if (call.cancelled()) return;
  auto* command = static_cast<PlayerCommand*>(self);
  // A failed read ends the command, before or after the call; only a reply that shows no change is
  // retried.
  if (!call.reply) {
    command->finish("the player did not say what it plays: " +
                    platform::quotedForLog(glib::messageOf(call.error.get())));
    return;
  }
  const glib::Variant properties(g_variant_get_child_value(call.reply.get(), 0));
  Observation now;
  if (const glib::Variant shuffle(
          g_variant_lookup_value(properties.get(), "Shuffle", G_VARIANT_TYPE_BOOLEAN));
      shuffle) {
    now.shuffle = g_variant_get_boolean(shuffle.get()) != FALSE;
  }
  if (const glib::Variant status(
          g_variant_lookup_value(properties.get(), "PlaybackStatus", G_VARIANT_TYPE_STRING));
      status) {
    // The status ends up in the refusal text, so its size is bounded.
    now.playbackStatus = truncatedText(g_variant_get_string(status.get(), nullptr), 64);
  }
  if (const glib::Variant metadata(
          g_variant_lookup_value(properties.get(), "Metadata", G_VARIANT_TYPE_VARDICT));
      metadata) {
    std::vector<std::string> ignored;
    const TrackMetadata track = readTrackMetadata(metadata.get(), ignored);
    // A change in any one of the three counts as another track, which covers players that reuse
    // one id. The newline keeps the parts apart: "a" and "bc" would otherwise equal "ab" and "c".
    now.track = track.trackId + '\n' + track.title + '\n' + track.url;
  }
  if (const glib::Variant position(g_variant_lookup_value(properties.get(), "Position", nullptr));
      position) {
    if (const auto microseconds = microsecondsOf(position.get())) {
      now.positionSeconds = *microseconds / 1e6;
    }
  }
  command->observed(now);
}

void PlayerCommand::observed(const Observation& now) {
  if (!called_) {
    // call() dereferences before_->shuffle, so a player without the property has to be turned away
    // here.
    if (command_.action == Action::setShuffle && !now.shuffle) {
      finish("the player has no Shuffle property");
      return;
    }
    before_ = now;
    call();
    return;
  }
  const auto stayed = whatStayed(now);
  if (!stayed) {
    finish(std::nullopt);
    return;
  }
  const auto next =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kRetryMilliseconds);
  // Gives up now if the next read would start at or past the deadline: 2380 ms in, a read at 2480
  // ms still fits; 2400 ms in, it does not.
  if (next >= deadline_) {
    finish(*stayed);
    return;
  }
  retrySource_ = g_timeout_add(kRetryMilliseconds, &PlayerCommand::onRetry, this);
}

gboolean PlayerCommand::onRetry(gpointer self) {
  auto* command = static_cast<PlayerCommand*>(self);
  // The source goes away when this returns, so its id is cleared first; the destructor would
  // otherwise remove an id that is no longer valid.
  command->retrySource_ = 0;
  command->observe();
  return G_SOURCE_REMOVE;
}

void PlayerCommand::call() {
  called_ = true;
  if (command_.action == Action::setShuffle) {
    // The opposite of what the player has now, not of what it last announced:
    // cmus never announces its Shuffle.
    const bool wanted = !*before_->shuffle;
    // Kept for whatStayed(), which compares later readings with it. If shuffle was on, wanted is
    // false, and a player that ignores it is reported as having kept Shuffle on.
    command_.shuffle = wanted;
    g_dbus_connection_call(
        connection_, busName_.c_str(), mpris::kObjectPath, mpris::kPropertiesInterface, "Set",
        g_variant_new("(ssv)", mpris::kPlayerInterface, "Shuffle", g_variant_new_boolean(wanted)),
        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMilliseconds, cancellable_,
        &PlayerCommand::onCalled, this);
    return;
  }
  const char* interface =
      command_.action == Action::raise ? mpris::kRootInterface : mpris::kPlayerInterface;
  g_dbus_connection_call(connection_, busName_.c_str(), mpris::kObjectPath, interface,
                         methodOf(command_.action), nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMilliseconds, cancellable_,
                         &PlayerCommand::onCalled, this);
}

void PlayerCommand::onCalled(GObject* source, GAsyncResult* result, gpointer self) {
  const glib::CallResult call = glib::finishCall(source, result);
  if (call.cancelled()) return;
  auto* command = static_cast<PlayerCommand*>(self);
  if (!call.reply) {
    // Drops the D-Bus error name that GLib puts in front, leaving the player's own message for the
    // log.
    g_dbus_error_strip_remote_error(call.error.get());
    const char* what = command->command_.action == Action::setShuffle
                           ? "Shuffle"
                           : methodOf(command->command_.action);
    command->finish(std::string("the player refused ") + what + ": " +
                    platform::quotedForLog(glib::messageOf(call.error.get())));
    return;
  }
  if (command->command_.action == Action::raise) {
    command->finish(std::nullopt);
    return;
  }
  // An answer only means the call was accepted, so the state is read back at once; the pauses come
  // only between later reads.
  command->observe();
}

std::optional<std::string> PlayerCommand::whatStayed(const Observation& after) const {
  const Observation& before = *before_;
  switch (command_.action) {
    case Action::setShuffle:
      // A reading that lacks Shuffle altogether does not match either and counts as unchanged.
      if (after.shuffle == command_.shuffle) return std::nullopt;
      return "the player kept Shuffle " + onOff(!command_.shuffle);
    case Action::playPause:
      if (after.playbackStatus != before.playbackStatus) return std::nullopt;
      return "the player stayed " + platform::quotedForLog(after.playbackStatus);
    case Action::next:
      // A next at the end of a queue may stop playback without naming another track, so a changed
      // status is enough.
      if (after.track != before.track || after.playbackStatus != before.playbackStatus)
        return std::nullopt;
      return std::string("the player stayed on the same track");
    // Going from 45.0 s to 0.2 s counts as a restart, as 0.2 + 1.0 is below 45.0. Going from 0.8 s
    // to 0 does not, so a previous within the first second has to show another track or status.
    case Action::previous:
      if (after.track != before.track || after.playbackStatus != before.playbackStatus)
        return std::nullopt;
      // Previous restarts a track that has played a while.
      if (before.positionSeconds && after.positionSeconds &&
          *after.positionSeconds + kRestartSeconds < *before.positionSeconds) {
        return std::nullopt;
      }
      return std::string("the player stayed on the same track");
    case Action::raise:
    case Action::toggleStar:
      break;
  }
  return std::nullopt;
}

void PlayerCommand::abandon(const std::string& reason) { finish(reason); }

void PlayerCommand::finish(const std::optional<std::string>& refusal) {
  // An empty callback marks a command that has already reported, which keeps a second finish(),
  // such as one from abandon(), silent.
  if (!finished_) return;
  // Kept here, not in the object: the owner drops this command when it hears of it.
  const Finished finished = std::move(finished_);
  finished_ = nullptr;
  // The callback may destroy this object, so nothing here or in the callers may use a member
  // afterwards.
  finished(*this, refusal);
}

}  // namespace melodrift
