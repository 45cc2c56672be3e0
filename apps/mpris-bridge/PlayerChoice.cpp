/*
 * Picks which player to follow: candidates that the selection excludes are dropped, and the rest
 * are compared in one pass. A playing one beats an idle one, and recency decides between equals.
 * The result is the first bus name of the winner.
 */
#include "apps/mpris-bridge/PlayerChoice.h"

#include <algorithm>

#include "platform/mpris/MprisNames.h"

namespace melodrift {
namespace {

bool anyNamed(const PlayerCandidate& candidate, const std::string& name) {
  return std::any_of(candidate.busNames.begin(), candidate.busNames.end(),
                     [&](const std::string& busName) { return namesPlayer(busName, name); });
}

bool isSelected(const PlayerCandidate& candidate, const PlayerSelection& selection) {
  // choosePlayer() takes the front of busNames, so a candidate without names must not get through.
  if (candidate.busNames.empty()) return false;
  if (selection.player && !anyNamed(candidate, *selection.player)) return false;
  // One ignored name rules out the whole player, even if another of its names is the one asked
  // for.
  return std::none_of(selection.ignored.begin(), selection.ignored.end(),
                      [&](const std::string& name) { return anyNamed(candidate, name); });
}

}  // namespace

// Takes a full bus name or just the part after the prefix. "vlc" matches the names ending in "vlc"
// and "vlc.instance42" but not "vlcx", because of the added dot.
bool namesPlayer(const std::string& busName, const std::string& name) {
  const std::string wanted =
      name.rfind(mpris::kBusNamePrefix, 0) == 0 ? name : mpris::kBusNamePrefix + name;
  // MPRIS players that run more than once add ".instance<pid>" to their name.
  return busName == wanted || busName.rfind(wanted + ".", 0) == 0;
}

std::optional<std::string> choosePlayer(const std::vector<PlayerCandidate>& candidates,
                                        const PlayerSelection& selection) {
  const PlayerCandidate* best = nullptr;
  for (const auto& candidate : candidates) {
    if (!isSelected(candidate, selection)) continue;
    // For bools, greater means playing against not playing.
    if (best == nullptr || candidate.isPlaying > best->isPlaying) {
      best = &candidate;
      continue;
    }
    if (candidate.isPlaying != best->isPlaying) continue;
    // Of players that play, the newest to start; a chatty one does not take over.
    const bool newer = candidate.isPlaying ? candidate.startedPlaying > best->startedPlaying
                                           : candidate.lastActive > best->lastActive;
    // On a tie the earlier candidate stays.
    if (newer) best = &candidate;
  }
  if (best == nullptr) return std::nullopt;
  return best->busNames.front();
}

}  // namespace melodrift
