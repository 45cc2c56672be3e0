#include "apps/mpris-bridge/PlayerChoice.h"

#include "platform/mpris/MprisNames.h"

namespace melodrift {
namespace {

bool isRequested(const std::string& busName, const std::string& requested) {
  const std::string wanted = requested.rfind(mpris::kBusNamePrefix, 0) == 0
                                 ? requested
                                 : mpris::kBusNamePrefix + requested;
  // MPRIS players that run more than once add ".instance<pid>" to their name.
  return busName == wanted || busName.rfind(wanted + ".", 0) == 0;
}

}  // namespace

std::optional<std::string> choosePlayer(const std::vector<PlayerCandidate>& candidates,
                                        const std::optional<std::string>& requested) {
  const PlayerCandidate* best = nullptr;
  for (const auto& candidate : candidates) {
    if (requested && !isRequested(candidate.busName, *requested)) continue;
    if (best == nullptr || candidate.isPlaying > best->isPlaying ||
        (candidate.isPlaying == best->isPlaying && candidate.lastActive > best->lastActive)) {
      best = &candidate;
    }
  }
  if (best == nullptr) return std::nullopt;
  return best->busName;
}

}  // namespace melodrift
