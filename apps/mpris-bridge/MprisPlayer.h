#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/mpris-bridge/IntentMapping.h"
#include "apps/mpris-bridge/PlayerCommand.h"
#include "apps/mpris-bridge/TrackMetadata.h"
#include "platform/foundation/Date.h"
#include "platform/mpris/GLibHandles.h"
#include "shared/NowPlayingWidgetStoreWrites.h"
#include "shared/UpcomingTrackSnapshot.h"

namespace melodrift {

// One MPRIS player on the bus, as the bridge sees it: its properties and,
// while it is followed, its position with the moment it was read and the
// tracks after the current one (a player nobody follows costs no questions).
// Everything it asks of the player is asynchronous with a deadline, so a slow
// or silent player holds up nothing; dropping the object cancels what is
// still on its way.
class MprisPlayer {
 public:
  using Changed = std::function<void()>;
  using Log = std::function<void(const std::string&)>;

  // `changed` runs on the main context whenever what the player shows may
  // have changed, once its properties are known. `processId` is the process
  // that owns the name, when the bus knows it.
  MprisPlayer(GDBusConnection* connection, std::string busName, std::optional<pid_t> processId,
              Changed changed, Log log);
  ~MprisPlayer();
  MprisPlayer(const MprisPlayer&) = delete;
  MprisPlayer& operator=(const MprisPlayer&) = delete;

  const std::string& busName() const { return busName_; }
  const std::optional<pid_t>& processId() const { return processId_; }
  // True once the player's properties have been read.
  bool isReady() const { return ready_; }
  bool isPlaying() const;
  // Larger is more recent: when it last began to play.
  std::uint64_t startedPlaying() const { return startedPlaying_; }
  // Larger is more recent: when it appeared, changed its track or state, or seeked.
  std::uint64_t lastActive() const { return lastActive_; }
  // A followed player's position and upcoming tracks are read and kept up.
  void setFollowed(bool followed);
  // True once a followed player's position has been read.
  bool hasPosition() const { return followed_ && positionKnown_; }
  const TrackMetadata& track() const { return track_; }
  // The position in seconds at `positionReadAt()`.
  double position() const { return positionSeconds_; }
  platform::Date positionReadAt() const { return positionReadAt_; }
  const std::vector<UpcomingTrackSnapshot>& upcoming() const { return upcoming_; }
  // What its properties say it can do (hasTrackKey is left to the caller).
  PlayerAbilities abilities() const;

  // Nothing when the player did what it was asked, or why not.
  using Outcome = std::function<void(const std::optional<std::string>& refusal)>;
  // Carries out a command on the player and checks that it took; `outcome`
  // runs once, later, unless the player is dropped first.
  void perform(const MprisCommand& command, Outcome outcome);

  // No more tracks than are published are asked for after the current one.
  static constexpr std::size_t kMaxUpcomingTracks =
      NowPlayingWidgetStoreWrites::kPublishedUpcomingTracks;

 private:
  static void onProxyReady(GObject* source, GAsyncResult* result, gpointer self);
  static void onPropertiesChanged(GDBusProxy* proxy, GVariant* changed,
                                  const gchar* const* invalidated, gpointer self);
  static void onSignal(GDBusProxy* proxy, const gchar* sender, const gchar* name,
                       GVariant* parameters, gpointer self);
  static void onPosition(GObject* source, GAsyncResult* result, gpointer self);
  static void onTracksMetadata(GObject* source, GAsyncResult* result, gpointer context);

  void proxyReady(GDBusProxy* proxy);
  void readMetadata();
  void requestPosition();
  void refreshUpcoming(bool force);
  void markActive() { lastActive_ = ++activityClock_; }
  // Notes a start of play, when the state moved to Playing.
  void notePlaybackStatus();
  void notify();

  GDBusConnection* connection_;
  std::string busName_;
  std::optional<pid_t> processId_;
  Changed changed_;
  Log log_;
  glib::Object<GCancellable> cancellable_;
  GDBusProxy* root_ = nullptr;
  GDBusProxy* player_ = nullptr;
  GDBusProxy* trackList_ = nullptr;
  bool ready_ = false;
  bool followed_ = false;
  bool wasPlaying_ = false;
  std::uint64_t startedPlaying_ = 0;
  std::uint64_t lastActive_ = 0;
  TrackMetadata track_;
  double positionSeconds_ = 0;
  platform::Date positionReadAt_{0};
  bool positionKnown_ = false;
  bool positionInFlight_ = false;
  bool positionStale_ = false;
  bool positionFailureLogged_ = false;
  std::vector<UpcomingTrackSnapshot> upcoming_;
  std::vector<std::string> upcomingAskedFor_;
  std::uint64_t upcomingGeneration_ = 0;
  std::list<std::unique_ptr<PlayerCommand>> commands_;

  static inline std::uint64_t activityClock_ = 0;
};

}  // namespace melodrift
