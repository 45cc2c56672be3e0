#include "extension/timeline/NowPlayingWidgetEntryCoding.h"

#include "platform/foundation/JSONEncoder.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"

namespace platform {

using melodrift::NowPlayingWidgetEntry;

protocol::Entry TimelineEntryCoding<NowPlayingWidgetEntry>::encode(
    const NowPlayingWidgetEntry& entry) {
  const Data snapshot =
      JSONEncoder().encode(entry.snapshot(), melodrift::encodeNowPlayingWidgetSnapshot);
  protocol::Entry message{.date = entry.date().timeIntervalSinceReferenceDate(),
                          .snapshot = Properties::parse(snapshot.view()),
                          .artworkBytes = std::nullopt,
                          .id = 0};
  if (entry.artworkData()) message.artworkBytes = entry.artworkData()->size();
  return message;
}

}  // namespace platform
