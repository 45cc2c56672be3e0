#include "extension/timeline/NowPlayingWidgetEntryCoding.h"

#include <optional>
#include <string>

#include "platform/foundation/Base64.h"
#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/JSONEncoder.h"
#include "platform/foundation/JSONError.h"
#include "shared/NowPlayingWidgetSnapshotCoding.h"

namespace platform {

using melodrift::NowPlayingWidgetEntry;

Properties TimelineEntryCoding<NowPlayingWidgetEntry>::encode(const NowPlayingWidgetEntry& entry) {
  const Data snapshot =
      JSONEncoder().encode(entry.snapshot(), melodrift::encodeNowPlayingWidgetSnapshot);
  Properties json{{"date", entry.date().timeIntervalSinceReferenceDate()},
                  {"snapshot", Properties::parse(snapshot.view())}};
  if (entry.artworkData()) json["artworkData"] = base64Encode(*entry.artworkData());
  return json;
}

NowPlayingWidgetEntry TimelineEntryCoding<NowPlayingWidgetEntry>::decode(const Properties& json) {
  if (!json.is_object()) throw DecodingError("an entry is a JSON object");
  const auto date = json.find("date");
  if (date == json.end() || !date->is_number()) throw DecodingError("\"date\" is not a number");
  const auto snapshot = json.find("snapshot");
  if (snapshot == json.end() || !snapshot->is_object()) {
    throw DecodingError("\"snapshot\" is not an object");
  }
  // The snapshot is read exactly as the shared store reads it.
  const melodrift::NowPlayingWidgetSnapshot decoded = JSONDecoder().decode(
      Data::fromString(snapshot->dump()), melodrift::decodeNowPlayingWidgetSnapshot);
  std::optional<Data> artworkData;
  const auto artwork = json.find("artworkData");
  if (artwork != json.end() && !artwork->is_null()) {
    if (!artwork->is_string()) throw DecodingError("\"artworkData\" is not base64 text");
    artworkData = base64Decode(artwork->get_ref<const std::string&>());
    if (!artworkData) throw DecodingError("\"artworkData\" is not base64 text");
  }
  return NowPlayingWidgetEntry(Date(date->get<double>()), decoded, std::move(artworkData));
}

}  // namespace platform
