#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "apps/mpris-bridge/IntentMapping.h"

namespace melodrift {

// One command carried out on a player and checked against what the player
// shows afterwards, read afresh: shuffle is set to the opposite of the value
// the player has now, and a player that answers but changes nothing is
// refused with what it kept, never reported as done.
class PlayerCommand {
 public:
  // Nothing when the player did it, or what it said or did instead.
  using Finished = std::function<void(PlayerCommand&, const std::optional<std::string>& refusal)>;

  // Starts at once; `finished` runs once, on the main context, unless
  // `cancellable` is cancelled first (the player is gone).
  PlayerCommand(GDBusConnection* connection, std::string busName, MprisCommand command,
                GCancellable* cancellable, Finished finished);
  ~PlayerCommand();
  PlayerCommand(const PlayerCommand&) = delete;
  PlayerCommand& operator=(const PlayerCommand&) = delete;

  // Ends it now with `reason`, when the player goes before it is done.
  void abandon(const std::string& reason);

  // A player that has not shown the change after this long is taken to ignore it.
  static constexpr std::chrono::milliseconds kBudget{2500};

 private:
  // What the player shows, as far as the command is concerned.
  struct Observation {
    std::optional<bool> shuffle;
    std::string playbackStatus;
    std::string track;  // the track id, title and URL together
    std::optional<double> positionSeconds;
  };
  static void onObserved(GObject* source, GAsyncResult* result, gpointer self);
  static void onCalled(GObject* source, GAsyncResult* result, gpointer self);
  static gboolean onRetry(gpointer self);

  void observe();
  void observed(const Observation& now);
  void call();
  // Nothing when `after` shows the command done; otherwise what stayed.
  std::optional<std::string> whatStayed(const Observation& after) const;
  void finish(const std::optional<std::string>& refusal);

  GDBusConnection* connection_;
  std::string busName_;
  MprisCommand command_;
  GCancellable* cancellable_;
  Finished finished_;
  std::chrono::steady_clock::time_point deadline_;
  std::optional<Observation> before_;
  bool called_ = false;
  guint retrySource_ = 0;
};

}  // namespace melodrift
