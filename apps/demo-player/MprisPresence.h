#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/demo-player/PlayerEngine.h"
#include "platform/intents/IntentDeliveryListener.h"
#include "platform/mpris/GLibHandles.h"
#include "platform/mpris/MprisObject.h"

namespace melodrift {

// The demo player on the session bus as an MPRIS player, so playerctl, a
// desktop's media keys and mpris-bridge can drive it: it owns
// org.mpris.MediaPlayer2.demo-player with the Player and TrackList interfaces,
// announces every change of the engine, and turns what clients ask into the
// same intents the widget's buttons send.
class MprisPresence {
 public:
  // Carries out an intent or the deep link as if it had been delivered;
  // nothing when done, else the reason not.
  using Perform =
      std::function<std::optional<std::string>(const platform::IntentDeliveryListener::Message&)>;

  // Joins the session bus; nothing, with `reason` set, when there is none.
  static std::unique_ptr<MprisPresence> start(const PlayerEngine& engine, Perform perform,
                                              std::string& reason);
  ~MprisPresence();
  MprisPresence(const MprisPresence&) = delete;
  MprisPresence& operator=(const MprisPresence&) = delete;

  // Announces what changed in the engine since the last call.
  void update(platform::Date now);
  // False once the bus has gone away.
  bool connected() const;

  static constexpr const char* kBusName = "org.mpris.MediaPlayer2.demo-player";
  // Track ids live under the player's own path: /org/mpris is MPRIS's own.
  static constexpr const char* kTrackIdPrefix = "/org/melodrift/DemoPlayer/Track/";

 private:
  MprisPresence(const PlayerEngine& engine, Perform perform,
                glib::Object<GDBusConnection> connection);
  void call(const std::string& interfaceName, const std::string& method, GVariant* parameters,
            GDBusMethodInvocation* invocation);
  bool write(const std::string& property, GVariant* value);
  GVariant* metadata(std::size_t playlistIndex) const;
  GVariant* trackIds() const;
  std::optional<std::size_t> playlistIndexOf(const std::string& trackId) const;

  const PlayerEngine& engine_;
  Perform perform_;
  glib::Object<GDBusConnection> connection_;
  std::unique_ptr<mpris::MprisObject> object_;
  // What was last announced, to tell a jump of the position (Seeked) and a new queue.
  std::optional<std::size_t> announcedTrack_;
  double announcedPosition_ = 0;
  platform::Date announcedAt_{0};
  bool announcedPlaying_ = false;
  std::vector<std::size_t> announcedQueue_;
};

}  // namespace melodrift
