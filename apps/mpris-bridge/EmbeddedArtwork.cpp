/*
 * Takes one cover picture out of an audio file through TagLib and keeps the latest results. A read
 * opens the path first and compares the opened file's identity with the remembered ones, so
 * parsing happens just for a file or version not remembered. The parser then picks the tag to
 * search by the concrete TagLib file type. A reading without a picture, or with a problem found
 * after opening, is remembered like a successful one.
 */
#include "apps/mpris-bridge/EmbeddedArtwork.h"

#include <fcntl.h>
#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <vector>

#include "platform/foundation/LogText.h"
#include "platform/foundation/OpenedFile.h"

namespace melodrift {
namespace {

// The front cover of an ID3v2 tag, else its first picture.
TagLib::ByteVector pictureOf(TagLib::ID3v2::Tag* tag) {
  if (tag == nullptr) return {};
  TagLib::ByteVector first;
  for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (picture == nullptr) continue;
    if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
      return picture->picture();
    // An empty picture does not count as the first, so a later frame with data can still be used.
    if (first.isEmpty()) first = picture->picture();
  }
  return first;
}

// The front cover of FLAC picture blocks, else the first of them.
TagLib::ByteVector pictureOf(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
  TagLib::ByteVector first;
  for (TagLib::FLAC::Picture* picture : pictures) {
    if (picture->type() == TagLib::FLAC::Picture::FrontCover) return picture->data();
    if (first.isEmpty()) first = picture->data();
  }
  return first;
}

TagLib::ByteVector pictureIn(TagLib::File* file) {
  // A null tag is acceptable here, because pictureOf turns it into an empty picture.
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) return pictureOf(mpeg->ID3v2Tag());
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    const TagLib::ByteVector block = pictureOf(flac->pictureList());
    // A FLAC file can carry an ID3v2 tag as well; it is searched when the picture blocks give no
    // data.
    return block.isEmpty() ? pictureOf(flac->ID3v2Tag()) : block;
  }
  if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file))
    return vorbis->tag() != nullptr ? pictureOf(vorbis->tag()->pictureList())
                                    : TagLib::ByteVector();
  if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file))
    return opus->tag() != nullptr ? pictureOf(opus->tag()->pictureList()) : TagLib::ByteVector();
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    if (mp4->tag() == nullptr || !mp4->tag()->contains("covr")) return {};
    const auto covers = mp4->tag()->item("covr").toCoverArtList();
    return covers.isEmpty() ? TagLib::ByteVector() : covers.front().data();
  }
  if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) return pictureOf(wav->ID3v2Tag());
  if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) return pictureOf(aiff->tag());
  return {};
}

ArtworkReading readOpened(platform::OpenedFile& opened) {
  // TagLib's stream owns the descriptor it is given.
  TagLib::FileStream stream(opened.file.release(), /*openReadOnly=*/true);
  if (!stream.isOpen()) return {std::nullopt, "TagLib cannot read it"};
  const TagLib::FileRef reference(&stream, /*readAudioProperties=*/false);
  if (reference.isNull()) return {std::nullopt, "not an audio file TagLib knows"};
  const TagLib::ByteVector picture = pictureIn(reference.file());
  // No bytes and no problem means there is simply no picture, which lets MprisBridge::storeCover
  // look for one beside the file.
  if (picture.isEmpty()) return {};
  if (picture.size() > NowPlayingWidgetStore::kMaximumArtworkBytes) {
    return {std::nullopt,
            "an embedded cover of " + std::to_string(picture.size()) + " bytes, more than the " +
                std::to_string(NowPlayingWidgetStore::kMaximumArtworkBytes) + " a cover may have"};
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.data());
  return {platform::Data(std::vector<std::uint8_t>(bytes, bytes + picture.size())), {}};
}

}  // namespace

EmbeddedArtwork::Reading EmbeddedArtwork::read(const std::string& audioPath) {
  platform::OpenedFile opened =
      platform::OpenedFile::open(audioPath, /*refusesLinksOnTheWay=*/true);
  // A failed open returns before anything is remembered, so the next read tries the path again.
  if (!opened.problem.empty())
    return {{}, {std::nullopt, platform::quotedForLog(audioPath) + ": " + opened.problem}};
  const FileIdentity identity = FileIdentity::of(opened.info);
  for (auto entry = remembered_.begin(); entry != remembered_.end(); ++entry) {
    if (entry->identity != identity) continue;
    // Copied before the erase destroys the entry, then put back at the front as the most recent.
    Reading found = *entry;
    remembered_.erase(entry);
    remembered_.push_front(found);
    return found;
  }
  Reading reading{identity, readOpened(opened)};
  if (!reading.artwork.problem.empty())
    reading.artwork.problem = platform::quotedForLog(audioPath) + ": " + reading.artwork.problem;
  remembered_.push_front(reading);
  // Counts how many entries to keep, newest first, up to four files and the byte bound. The newest
  // stays whatever its size. With covers of 0.6, 0.3 and 0.2 of the bound, two are kept, since the
  // third would bring the sum to 1.1. A reading without a cover adds no bytes but takes a place.
  std::size_t bytes = 0;
  std::size_t kept = 0;
  for (const auto& entry : remembered_) {
    const std::size_t size = entry.artwork.bytes ? entry.artwork.bytes->size() : 0;
    if (kept == kRememberedFiles || (kept > 0 && bytes + size > kRememberedBytes)) break;
    bytes += size;
    ++kept;
  }
  remembered_.resize(kept);
  return reading;
}

}  // namespace melodrift
