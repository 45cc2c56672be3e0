/*
 * Carries out the store's writes and turns each way they can fail into a sentence for the caller.
 * The record goes to the App Group's defaults suite and the cover art to a file in its container,
 * so the two are written independently and one can land without the other. Size limits are checked
 * before anything is touched, which is how a refused write keeps the earlier state.
 */
#include "shared/NowPlayingWidgetStoreWrites.h"

#include <system_error>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONEncoder.h"
#include "platform/foundation/JSONError.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"
#include "shared/NowPlayingWidgetStore.h"

namespace melodrift {

NowPlayingWidgetStoreWrites::Failure NowPlayingWidgetStoreWrites::save(
    const NowPlayingWidgetSnapshot& snapshot) {
  platform::Data bytes;
  try {
    // Encoding fails on a non-finite number, such as a NaN elapsed; the store has not been opened
    // yet.
    bytes = platform::JSONEncoder().encode(snapshot, encodeNowPlayingWidgetSnapshot);
  } catch (const platform::EncodingError& error) {
    return std::string("the record cannot be encoded: ") + error.what();
  }
  // The widget would read a longer record as empty and show nothing.
  if (bytes.size() > NowPlayingWidgetStore::kMaximumSnapshotBytes) {
    return "the record is " + std::to_string(bytes.size()) + " bytes, more than the " +
           std::to_string(NowPlayingWidgetStore::kMaximumSnapshotBytes) + " the widget reads";
  }
  auto defaults = platform::UserDefaults::initWithSuiteName(NowPlayingWidgetStore::appGroup());
  if (!defaults) return "the shared store cannot be opened";
  if (!defaults->setObject(bytes, NowPlayingWidgetStore::kSnapshotKey)) {
    return "the shared store did not take the record";
  }
  return std::nullopt;
}

NowPlayingWidgetStoreWrites::Failure NowPlayingWidgetStoreWrites::saveArtworkData(
    const std::optional<platform::Data>& data) {
  const auto url = NowPlayingWidgetStore::artworkURL();
  if (!url) return "this process has no shared container";
  // Present but empty data is still written as a file; only absent data leads to the removal
  // below.
  if (data) {
    // The widget would read a longer file as no artwork.
    if (data->size() > NowPlayingWidgetStore::kMaximumArtworkBytes) {
      return "the cover art is " + std::to_string(data->size()) + " bytes, more than the " +
             std::to_string(NowPlayingWidgetStore::kMaximumArtworkBytes) + " the widget reads";
    }
    if (!data->write(*url, platform::Data::WritingOptions::atomic)) {
      return "the cover art cannot be written to the shared container";
    }
    return std::nullopt;
  }
  std::error_code error;
  platform::FileManager::defaultManager().removeItemAtURL(*url, error);
  // A file that was already gone counts as removed, so clearing twice succeeds both times.
  if (error && error != std::errc::no_such_file_or_directory) {
    return "the old cover art cannot be removed: " + error.message();
  }
  return std::nullopt;
}

NowPlayingWidgetStoreWrites::Failure NowPlayingWidgetStoreWrites::clear() {
  // The cover goes even when the record cannot, as a partial clear is still a clear.
  Failure failure;
  auto defaults = platform::UserDefaults::initWithSuiteName(NowPlayingWidgetStore::appGroup());
  if (!defaults) {
    failure = "the shared store cannot be opened";
  } else if (!defaults->removeObjectForKey(NowPlayingWidgetStore::kSnapshotKey)) {
    failure = "the shared store did not remove the record";
  }
  // Absent data selects the removal branch.
  const Failure artwork = saveArtworkData(std::nullopt);
  // Only one reason is returned: if both removals fail, the record's is given and the cover art's
  // is dropped.
  return failure ? failure : artwork;
}

}  // namespace melodrift
