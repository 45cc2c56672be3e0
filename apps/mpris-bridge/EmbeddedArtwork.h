#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "apps/mpris-bridge/ArtworkReader.h"
#include "apps/mpris-bridge/FileIdentity.h"
#include "shared/NowPlayingWidgetStore.h"

namespace melodrift {

// The front cover embedded in an audio file (an ID3v2 APIC frame in MP3, WAV
// or AIFF; a FLAC picture block; an Ogg Vorbis or Opus picture; an MP4 covr
// atom), read with TagLib. The file is opened as a file: cover is: a regular
// file reached through no symbolic link, and opening it never waits; a
// picture longer than the widget's bound is none. The last few files read
// are remembered by identity, so a track played again is not parsed again.
class EmbeddedArtwork {
 public:
  struct Reading {
    FileIdentity identity;  // of the audio file, when it was opened
    ArtworkReading artwork;
  };
  Reading read(const std::string& audioPath);

  // Remembered files, and the bytes their covers may hold together.
  static constexpr std::size_t kRememberedFiles = 4;
  static constexpr std::size_t kRememberedBytes = NowPlayingWidgetStore::kMaximumArtworkBytes;

 private:
  std::deque<Reading> remembered_;  // the most recent first
};

}  // namespace melodrift
