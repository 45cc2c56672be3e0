#include "shared/NowPlayingWidgetStore.h"

#include <new>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/JSONError.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsReader.h"
#include "shared/Configuration.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"
#include "shared/NowPlayingWidgetStoreWrites.h"

namespace melodrift {

std::string NowPlayingWidgetStore::appGroup() {
  return std::string("group.") + kAppIdentifierPrefix;
}

namespace {

platform::FileManager& groupFileManager() {
  auto& fileManager = platform::FileManager::defaultManager();
  // Programs built with this store belong to the configured App Group, as an
  // entitlement would declare; MELODRIFT_APP_GROUPS can still say otherwise.
  static const bool declared =
      (fileManager.addDefaultApplicationGroup(NowPlayingWidgetStore::appGroup()), true);
  static_cast<void>(declared);
  return fileManager;
}

}  // namespace

std::optional<platform::URL> NowPlayingWidgetStore::containerURL() {
  return groupFileManager().containerURLForSecurityApplicationGroupIdentifier(appGroup());
}

std::optional<platform::URL> NowPlayingWidgetStore::artworkURL() {
  const auto container = containerURL();
  if (!container) return std::nullopt;
  return container->appendingPathComponent(kArtworkFileName);
}

// The reading operations only read: a kept read-only connection, and the
// container's location without creating it.
NowPlayingWidgetSnapshot NowPlayingWidgetStore::load() {
  try {
    const auto bytes = platform::UserDefaultsReader::dataForKey(appGroup(), kSnapshotKey);
    if (!bytes || bytes->size() > kMaximumSnapshotBytes) return NowPlayingWidgetSnapshot::empty();
    return platform::JSONDecoder().decode(*bytes, decodeNowPlayingWidgetSnapshot);
  } catch (const platform::DecodingError&) {
    return NowPlayingWidgetSnapshot::empty();
  } catch (const std::bad_alloc&) {
    // A record within the bound can still outgrow what memory is left.
    return NowPlayingWidgetSnapshot::empty();
  }
}

std::optional<platform::Data> NowPlayingWidgetStore::loadArtworkData() {
  const auto container = groupFileManager().existingContainerURL(appGroup());
  if (!container) return std::nullopt;
  return platform::Data::contentsOf(container->appendingPathComponent(kArtworkFileName),
                                    {.maximumBytes = kMaximumArtworkBytes});
}

void NowPlayingWidgetStore::save(const NowPlayingWidgetSnapshot& snapshot) {
  static_cast<void>(NowPlayingWidgetStoreWrites::save(snapshot));
}

void NowPlayingWidgetStore::saveArtworkData(const std::optional<platform::Data>& data) {
  static_cast<void>(NowPlayingWidgetStoreWrites::saveArtworkData(data));
}

void NowPlayingWidgetStore::clear() { static_cast<void>(NowPlayingWidgetStoreWrites::clear()); }

}  // namespace melodrift
