#include "platform/imaging/ImageOrientation.h"

#include <cstring>
#include <memory>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

#include "platform/imaging/JpegDecoder.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/WebPDecoder.h"

namespace platform::imaging {
namespace {

// EXIF lives in the segments before the image data: 64 KB each at most,
// few of them. A file that has not shown it by then has none worth reading.
constexpr std::size_t kMaxJpegHeaderBytes = 1024 * 1024;
constexpr std::size_t kReadChunkBytes = 16 * 1024;

ImageOrientation fromTag(ExifData* exif) {
  if (exif == nullptr) return ImageOrientation::up;
  ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION);
  int value = 1;
  if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
      entry->size >= 2) {
    value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
  }
  exif_data_unref(exif);
  return value >= 1 && value <= 8 ? static_cast<ImageOrientation>(value) : ImageOrientation::up;
}

ImageOrientation ofJpeg(const Data& data) {
  std::unique_ptr<ExifLoader, decltype(&exif_loader_unref)> loader(exif_loader_new(),
                                                                   exif_loader_unref);
  if (!loader) return ImageOrientation::up;
  std::vector<unsigned char> chunk(kReadChunkBytes);
  // The loader says when it has what it needs (0), or that there is nothing.
  for (std::size_t offset = 0; offset < kMaxJpegHeaderBytes;) {
    const std::size_t got = data.copyBytes(offset, chunk.data(), chunk.size());
    if (got == 0 || exif_loader_write(loader.get(), chunk.data(), static_cast<unsigned>(got)) == 0)
      break;
    offset += got;
  }
  return fromTag(exif_loader_get_data(loader.get()));
}

// libexif reads the TIFF structure after the name of JPEG's segment; an EXIF
// chunk of WebP or PNG may carry that name or not.
ImageOrientation fromTiff(const Data& data, std::size_t offset, std::size_t size) {
  constexpr std::size_t kMaxExifBytes = 64 * 1024;
  static const unsigned char kExifName[] = {'E', 'x', 'i', 'f', 0, 0};
  if (size > kMaxExifBytes) return ImageOrientation::up;
  std::vector<unsigned char> exif(kExifName, kExifName + sizeof kExifName);
  exif.resize(sizeof kExifName + size);
  if (data.copyBytes(offset, exif.data() + sizeof kExifName, size) != size) {
    return ImageOrientation::up;
  }
  const bool named = size >= sizeof kExifName &&
                     std::memcmp(exif.data() + sizeof kExifName, kExifName, sizeof kExifName) == 0;
  const std::size_t skipped = named ? sizeof kExifName : 0;
  return fromTag(
      exif_data_new_from_data(exif.data() + skipped, static_cast<unsigned>(exif.size() - skipped)));
}

// The eXIf chunk of a PNG, found by walking the chunks from their headers
// alone, up to the end chunk: the image data between is skipped, not read.
ImageOrientation ofPng(const Data& data) {
  for (std::size_t offset = 8;;) {
    std::uint8_t header[8];
    if (data.copyBytes(offset, header, sizeof header) != sizeof header) break;
    const std::size_t size =
        static_cast<std::size_t>(header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3];
    offset += sizeof header;
    if (std::memcmp(header + 4, "eXIf", 4) == 0) return fromTiff(data, offset, size);
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    offset += size + 4;  // and the CRC
  }
  return ImageOrientation::up;
}

// The EXIF chunk of a WebP, found by walking the RIFF chunks from their
// headers alone: the image data between is skipped, not read.
ImageOrientation ofWebP(const Data& data) {
  for (std::size_t offset = 12;;) {
    std::uint8_t header[8];
    if (data.copyBytes(offset, header, sizeof header) != sizeof header) break;
    const std::size_t size =
        header[4] | header[5] << 8 | header[6] << 16 | static_cast<std::size_t>(header[7]) << 24;
    offset += sizeof header;
    if (std::memcmp(header, "EXIF", 4) == 0) return fromTiff(data, offset, size);
    offset += size + (size & 1);
  }
  return ImageOrientation::up;
}

}  // namespace

bool swapsSides(ImageOrientation orientation) {
  return orientation >= ImageOrientation::leftMirrored;
}

ImageOrientation orientationOf(const Data& data) {
  if (looksLikeJpeg(data)) return ofJpeg(data);
  if (looksLikeWebP(data)) return ofWebP(data);
  if (looksLikePng(data)) return ofPng(data);
  return ImageOrientation::up;
}

UIImage orientedUpright(UIImage stored, ImageOrientation orientation) {
  if (orientation == ImageOrientation::up) return stored;
  const int w = stored.width();
  const int h = stored.height();
  const bool swapped = swapsSides(orientation);
  const int width = swapped ? h : w;
  const int height = swapped ? w : h;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  // The stored pixel each upright pixel (x, y) shows.
  const auto source = [&](int x, int y) -> std::pair<int, int> {
    switch (orientation) {
      case ImageOrientation::upMirrored:
        return {w - 1 - x, y};
      case ImageOrientation::down:
        return {w - 1 - x, h - 1 - y};
      case ImageOrientation::downMirrored:
        return {x, h - 1 - y};
      case ImageOrientation::leftMirrored:
        return {y, x};
      case ImageOrientation::right:
        return {y, h - 1 - x};
      case ImageOrientation::rightMirrored:
        return {w - 1 - y, h - 1 - x};
      case ImageOrientation::left:
        return {w - 1 - y, x};
      case ImageOrientation::up:
        break;
    }
    return {x, y};
  };
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, out += 4) {
      const auto [sx, sy] = source(x, y);
      std::memcpy(out, stored.rgba().data() + (static_cast<std::size_t>(sy) * w + sx) * 4, 4);
    }
  }
  return UIImage(width, height, std::move(rgba));
}

}  // namespace platform::imaging
