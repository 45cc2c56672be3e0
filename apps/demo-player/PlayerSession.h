#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/demo-player/MprisPresence.h"
#include "apps/demo-player/PlayerEngine.h"
#include "platform/foundation/PollLoop.h"
#include "platform/intents/IntentDeliveryListener.h"
#include "platform/mpris/MainContextSource.h"
#include "shared/NowPlayingWidgetStoreWrites.h"

namespace melodrift {

// The running host application: plays a playlist, obeys the intents and the
// deep link that arrive on the delivery socket or from MPRIS clients on the
// session bus, and publishes every change through the shared store and on
// MPRIS. Without a session bus it plays all the same, off MPRIS.
class PlayerSession {
 public:
  // Starts playing the first track and publishes it; nothing, with the reason
  // written to `log`, when the socket cannot be had.
  static std::unique_ptr<PlayerSession> start(std::vector<PlaylistTrack> tracks, std::ostream& log);

  // Serves the socket and the clock until `stop` becomes true.
  void run(const std::atomic<bool>& stop);
  // One turn: serves what arrives within `timeoutMilliseconds`, then lets
  // the clock move the track on.
  void turn(int timeoutMilliseconds);

  const PlayerEngine& engine() const { return engine_; }

  // The five intents and the one deep link the host application obeys.
  static bool isKnownIntent(const std::string& typeName);
  static constexpr const char* kDeepLink = "myapp://now-playing";

 private:
  PlayerSession(PlayerEngine engine, std::ostream& log);
  static std::optional<std::string> check(const platform::IntentDeliveryListener::Message& message);
  std::optional<std::string> perform(const platform::IntentDeliveryListener::Message& message);
  // Publishes the current state and logs the outcome.
  NowPlayingWidgetStoreWrites::Failure publish(bool trackChanged);
  // Joins the session bus as an MPRIS player, or says once why not.
  void joinMpris();

  PlayerEngine engine_;
  std::ostream& log_;
  // GDBus's work, one source of the loop.
  mpris::MainContextSource mainContext_;
  // Every event source of the player; the clock is looked at between rounds.
  platform::PollLoop loop_;
  std::unique_ptr<platform::IntentDeliveryListener> listener_;
  std::unique_ptr<MprisPresence> mpris_;
};

// `demo-player run --playlist FILE`: plays until SIGINT or SIGTERM.
int runPlayer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace melodrift
