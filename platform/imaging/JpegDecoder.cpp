#include "platform/imaging/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "platform/imaging/AreaResampler.h"
#include "platform/imaging/JpegErrorManager.h"

// Truncated or damaged entropy data is something libjpeg only warns about: it
// fills what it could not read (mid-grey) and hands back the image. That image
// is kept, as the platform's own decoder shows a partly loaded cover; a fatal
// libjpeg error gives nothing. PNG follows the same rule (see PngCodec.cpp).

namespace platform::imaging {
namespace {

// A progressive or multi-scan JPEG keeps every DCT coefficient of the whole
// image, whatever the output scale: an 8000×8000 one would take ~190 MB.
// libjpeg refuses (an error, so nothing) instead of allocating past
// UIImage::kMaxDecoderMemoryBytes.

// The piece of the file libjpeg reads at a time.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// Feeds libjpeg the bytes in pieces, so a cover kept in its file is never
// read whole, and segments it skips (comments, thumbnails) are not read at all.
struct ChunkSource {
  jpeg_source_mgr base{};
  const Data* data = nullptr;
  std::size_t offset = 0;
  std::vector<JOCTET> chunk;
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<ChunkSource*>(cinfo->src);
  const std::size_t got =
      source->data->copyBytes(source->offset, source->chunk.data(), source->chunk.size());
  if (got == 0) {
    // As libjpeg's memory source does at the end: warn, and end the image.
    static const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->base.next_input_byte = kEndOfImage;
    source->base.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  source->offset += got;
  source->base.next_input_byte = source->chunk.data();
  source->base.bytes_in_buffer = got;
  return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
  auto* source = reinterpret_cast<ChunkSource*>(cinfo->src);
  if (count <= 0) return;
  const auto skip = static_cast<std::size_t>(count);
  if (skip <= source->base.bytes_in_buffer) {
    source->base.next_input_byte += skip;
    source->base.bytes_in_buffer -= skip;
    return;
  }
  source->offset += skip - source->base.bytes_in_buffer;
  source->base.bytes_in_buffer = 0;
}

// libjpeg calls the progress monitor over and over while it reads and decodes:
// the place to stop a file that costs more than its budget, as an error.
struct ProgressMonitor {
  jpeg_progress_mgr base;
  int maxScans;
  DecodeDeadline deadline;
};

void checkBudget(j_common_ptr cinfo) {
  const auto* monitor = reinterpret_cast<const ProgressMonitor*>(cinfo->progress);
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > monitor->maxScans || monitor->deadline.passed()) {
    JpegErrorManager::jumpBack(cinfo);
  }
}

// Everything libjpeg touches lives here, outside the frames that call setjmp,
// so nothing a longjmp skips has to be restored.
struct Session {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager errors{};
  ProgressMonitor monitor;
  ChunkSource source;
  std::vector<JSAMPLE> scanline;

  explicit Session(const DecodeBudget& budget)
      : monitor{{}, budget.maxProgressiveScans, DecodeDeadline(budget)} {
    cinfo.err = errors.install();
    monitor.base.progress_monitor = checkBudget;
  }
  ~Session() { jpeg_destroy_decompress(&cinfo); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

bool readHeader(Session& session, const Data& data) {
  if (setjmp(session.errors.jump) != 0) return false;
  jpeg_create_decompress(&session.cinfo);
  session.cinfo.mem->max_memory_to_use = static_cast<long>(UIImage::kMaxDecoderMemoryBytes);
  session.cinfo.progress = &session.monitor.base;
  ChunkSource& source = session.source;
  source.data = &data;
  source.chunk.resize(kReadChunkBytes);
  source.base.init_source = initSource;
  source.base.fill_input_buffer = fillInputBuffer;
  source.base.skip_input_data = skipInputData;
  source.base.resync_to_restart = jpeg_resync_to_restart;
  source.base.term_source = termSource;
  session.cinfo.src = &source.base;
  jpeg_read_header(&session.cinfo, TRUE);
  return true;
}

bool start(Session& session) {
  if (setjmp(session.errors.jump) != 0) return false;
  jpeg_start_decompress(&session.cinfo);
  return true;
}

// Adobe applications write CMYK inverted (0 = full ink) and say so with their marker.
void cmykToRgba(const JSAMPLE* cmyk, int count, bool inverted, std::uint8_t* rgba) {
  for (int i = 0; i < count; ++i, cmyk += 4, rgba += 4) {
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
      rgba[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
    rgba[3] = 255;
  }
}

bool readRows(Session& session, AreaResampler& resampler, std::vector<std::uint8_t>& converted) {
  if (setjmp(session.errors.jump) != 0) return false;
  jpeg_decompress_struct& cinfo = session.cinfo;
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;
  const int width = static_cast<int>(cinfo.output_width);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW row = session.scanline.data();
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
    if (cmyk) {
      cmykToRgba(row, width, cinfo.saw_Adobe_marker != 0, converted.data());
      resampler.addPixels(y, 0, 1, width, converted.data());
    } else {
      resampler.addPixels(y, 0, 1, width, row);
    }
  }
  // Reading on to the end finds structural faults after the pixels (a second frame).
  jpeg_finish_decompress(&cinfo);
  return true;
}

// The smallest DCT scale of 1/8, 1/4 and 1/2 whose result still covers the
// target with the kept region, so the area filter only finishes the job.
// libjpeg-turbo has fast code for these; the other eighths would cost more
// than decoding whole.
unsigned scaleNumerator(PixelSize source, PixelSize target) {
  const auto covers = [](unsigned side, unsigned m, int wanted) {
    return (side * m + 7) / 8 >= static_cast<unsigned>(wanted);
  };
  for (unsigned m = 1; m < 8; m *= 2) {
    if (covers(static_cast<unsigned>(source.width), m, target.width) &&
        covers(static_cast<unsigned>(source.height), m, target.height)) {
      return m;
    }
  }
  return 8;
}

}  // namespace

bool looksLikeJpeg(const Data& data) {
  std::uint8_t marker[2];
  return data.copyBytes(0, marker, sizeof marker) == sizeof marker && marker[0] == 0xFF &&
         marker[1] == 0xD8;
}

std::optional<UIImage> decodeJpeg(const Data& data, const DecodeRequest& request,
                                  const DecodeBudget& budget) {
  Session session(budget);
  if (!readHeader(session, data)) return std::nullopt;
  jpeg_decompress_struct& cinfo = session.cinfo;

  const std::uint64_t width = cinfo.image_width;
  const std::uint64_t height = cinfo.image_height;
  if (width == 0 || height == 0 || width > UIImage::kMaxHeaderSide ||
      height > UIImage::kMaxHeaderSide || width * height > UIImage::kMaxHeaderPixels) {
    return std::nullopt;
  }

  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr:
      cinfo.out_color_space = JCS_EXT_RGBA;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      break;
    default:
      return std::nullopt;
  }
  const PixelSize source{static_cast<int>(width), static_cast<int>(height)};
  const DecodePlan wanted = request.planFor(source);
  const DecodePlan drawn = request.toDrawnSize().planFor(source);
  cinfo.scale_num = scaleNumerator(drawn.region.size(), drawn.target);
  cinfo.scale_denom = 8;
  if (!start(session)) return std::nullopt;

  const PixelSize decoded{static_cast<int>(cinfo.output_width),
                          static_cast<int>(cinfo.output_height)};
  const DecodePlan plan = request.planFor(decoded);
  // The DCT's rounding can leave a side a pixel short of the wanted one.
  const PixelSize target{std::min(wanted.target.width, plan.target.width),
                         std::min(wanted.target.height, plan.target.height)};
  AreaResampler resampler(plan.region.x, plan.region.y, plan.region.size(), target,
                          AreaResampler::RowOrder::topToBottom);
  session.scanline.resize(static_cast<std::size_t>(decoded.width) * cinfo.output_components);
  std::vector<std::uint8_t> converted(
      cinfo.out_color_space == JCS_CMYK ? static_cast<std::size_t>(decoded.width) * 4 : 0);
  if (!readRows(session, resampler, converted)) return std::nullopt;
  return UIImage(target.width, target.height, resampler.finish());
}

}  // namespace platform::imaging
