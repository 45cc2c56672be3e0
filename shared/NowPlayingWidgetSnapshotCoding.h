#pragma once

#include "platform/foundation/KeyedDecodingContainer.h"
#include "platform/foundation/KeyedEncodingContainer.h"
#include "shared/NowPlayingWidgetSnapshot.h"

namespace melodrift {

// The JSON form of a snapshot shared with the host application: one object
// whose keys are the field names, in field order; "formatBadge" only when
// present; a track's `id` is never written.

// Fills `container` with the snapshot; throws platform::EncodingError for a
// non-finite number.
void encodeNowPlayingWidgetSnapshot(const NowPlayingWidgetSnapshot& snapshot,
                                    platform::KeyedEncodingContainer& container);

// The snapshot in `container`; throws platform::DecodingError when a required
// key is missing, null or of another type, here or in a queued track.
NowPlayingWidgetSnapshot decodeNowPlayingWidgetSnapshot(
    const platform::KeyedDecodingContainer& container);

}  // namespace melodrift
