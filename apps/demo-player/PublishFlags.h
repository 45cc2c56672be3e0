#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/demo-player/UsageError.h"
#include "platform/commandline/CommandLineFlags.h"
#include "platform/foundation/Date.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// The fields `publish` takes from its flags; each one given overrides the
// record read with --from, or the defaults when there is none.
struct PublishFlags {
  std::optional<std::string> from;
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<bool> isPlaying;
  std::optional<double> elapsed;
  std::optional<double> duration;
  std::optional<platform::Date> updatedAt;
  std::optional<bool> isStarred;
  std::optional<std::vector<UpcomingTrackSnapshot>> upcomingTracks;
  // Present with nothing inside: --no-badge.
  std::optional<std::optional<std::string>> formatBadge;

  // publish's own flags, for the command line's reader.
  static const std::vector<platform::CommandLineFlag>& flags();
  // Takes one of them with its value (empty for a switch); throws UsageError
  // for a value it cannot take.
  void take(const std::string& flag, const std::string& value);
  // The record to publish, built over `base` (from --from); updatedAt is
  // the moment of publishing unless --updated-at says otherwise.
  NowPlayingWidgetSnapshot snapshot(const std::optional<NowPlayingWidgetSnapshot>& base) const;
};

}  // namespace melodrift
