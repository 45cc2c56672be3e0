/*
 * Keeps stars as entries in a key-value suite, where the presence of an entry is the star and its
 * value is not looked at; the suite is opened anew on each call, so no state is held here.
 */
#include "apps/mpris-bridge/StarStore.h"

#include "platform/foundation/UserDefaults.h"
#include "shared/Configuration.h"

namespace melodrift {
namespace {

std::string entryKey(const std::string& trackKey) { return "starred " + trackKey; }

}  // namespace

std::string StarStore::suiteName() { return std::string(kAppIdentifierPrefix) + ".mpris-bridge"; }

std::optional<std::string> StarStore::trackKey(const std::string& busName,
                                               const TrackMetadata& track) {
  if (!track.url.empty()) return "url " + track.url;
  // Track ids mean something only within the player that gave them.
  if (!track.trackId.empty()) return "track " + busName + " " + track.trackId;
  return std::nullopt;
}

bool StarStore::isStarred(const std::string& trackKey) {
  const auto suite = platform::UserDefaults::initWithSuiteName(suiteName());
  // A suite that cannot be opened reads as unstarred, whereas toggle() reports it as nothing.
  return suite && suite->dataForKey(entryKey(trackKey)).has_value();
}

std::optional<bool> StarStore::toggle(const std::string& trackKey) {
  auto suite = platform::UserDefaults::initWithSuiteName(suiteName());
  if (!suite) return std::nullopt;
  const std::string key = entryKey(trackKey);
  if (suite->dataForKey(key)) {
    // A failed removal returns nothing rather than false, so the caller does not show a star as
    // gone while its entry remains.
    if (!suite->removeObjectForKey(key)) return std::nullopt;
    return false;
  }
  if (!suite->setObject(platform::Data::fromString("1"), key)) return std::nullopt;
  return true;
}

}  // namespace melodrift
