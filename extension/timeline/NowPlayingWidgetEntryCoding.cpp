/*
 * Turns an entry into the JSON properties handed to the widget host.
 */
#include "extension/timeline/NowPlayingWidgetEntryCoding.h"

#include "platform/foundation/JSONEncoder.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"

namespace platform {

using melodrift::NowPlayingWidgetEntry;

Properties TimelineEntryCoding<NowPlayingWidgetEntry>::encode(const NowPlayingWidgetEntry& entry) {
  // Encoded to bytes and parsed back, so the snapshot nests as an object and not as quoted text.
  const Data snapshot =
      JSONEncoder().encode(entry.snapshot(), melodrift::encodeNowPlayingWidgetSnapshot);
  Properties json{{"date", entry.date().timeIntervalSinceReferenceDate()},
                  {"snapshot", Properties::parse(snapshot.view())}};
  // Present but empty artwork still writes 0.
  if (entry.artworkData()) json["artworkBytes"] = entry.artworkData()->size();
  return json;
}

}  // namespace platform
