#pragma once

// The sample entry's trees as the widget host holds them, and the gallery
// sheet's content made of them.

#include <stdexcept>
#include <string>

#include "bench/SampleEntry.h"
#include "extension/actions/ControlWidgets.h"
#include "platform/toolkit/ViewArchive.h"
#include "widget-host/paint/GallerySheet.h"
#include "widget-host/paint/WidgetPicture.h"

namespace benchsample {

// A view archived by the extension and read back, as the host receives it: the
// cover is the bounded bitmap that travels, not the original file.
inline platform::View archivedAndRead(const platform::View& view) {
  auto decoded = platform::decodeViewArchiveText(platform::encodeViewArchive(view).dump());
  if (!decoded.view) throw std::runtime_error("the archive did not decode: " + decoded.error);
  return *decoded.view;
}

inline platform::View hostTree(const melodrift::NowPlayingWidgetEntry& entry,
                               platform::WidgetFamily family) {
  return archivedAndRead(familyTree(entry, family));
}

// The six families, laid out once, and the three controls.
inline platform::GalleryContent galleryContent(const melodrift::NowPlayingWidgetEntry& entry) {
  platform::GalleryContent content;
  for (const platform::WidgetFamily family : kFamilies)
    content.widgets.emplace_back(family, hostTree(entry, family));
  content.controls.push_back(
      {"playPauseControl",
       archivedAndRead(melodrift::PlayPauseControl{}.body().content().label())});
  content.controls.push_back(
      {"skipNextControl", archivedAndRead(melodrift::SkipNextControl{}.body().content().label())});
  content.controls.push_back(
      {"shuffleControl", archivedAndRead(melodrift::ShuffleControl{}.body().content().label())});
  return content;
}

}  // namespace benchsample
