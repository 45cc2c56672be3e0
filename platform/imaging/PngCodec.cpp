#include "platform/imaging/PngCodec.h"

#include <csetjmp>
#include <optional>
#include <stdexcept>
#include <vector>

#include <png.h>

#include "platform/imaging/AreaResampler.h"

// When the bytes end early, the rows read so far are kept and the rest stays
// transparent, as libjpeg does with a cut JPEG. libpng's progressive reader
// hands over exactly the rows the bytes hold, so nothing is made up. Every
// libpng error (bad CRC in a critical chunk, a broken zlib stream, a bad
// header) gives nothing.

namespace platform::imaging {
namespace {

// Ancillary chunks (ICC profiles, text) larger than this are dropped unread.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

// The piece of the file handed to libpng at a time; the deadline is checked
// between pieces and at every row.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// Everything libpng touches lives here, outside the frame that calls setjmp.
struct ReadSession {
  DecodeDeadline deadline;
  png_structp png = nullptr;
  png_infop info = nullptr;
  DecodeRequest request{};
  PixelSize size;
  PixelSize target;
  std::optional<AreaResampler> resampler;
  std::vector<png_byte> chunk;
  int rowsRead = 0;

  explicit ReadSession(const DecodeBudget& budget) : deadline(budget) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~ReadSession() { png_destroy_read_struct(&png, &info, nullptr); }
  ReadSession(const ReadSession&) = delete;
  ReadSession& operator=(const ReadSession&) = delete;
};

// With the header read: refuses absurd sizes and sets every input form up to
// become RGBA8. Interlacing is left to us: libpng then hands over each pass's
// reduced rows, whose pixels go to their place in the full image, so the full
// image is never held.
void onHeader(png_structp png, png_infop info) {
  auto* session = static_cast<ReadSession*>(png_get_progressive_ptr(png));
  const std::uint64_t width = png_get_image_width(png, info);
  const std::uint64_t height = png_get_image_height(png, info);
  if (width * height > UIImage::kMaxHeaderPixels) png_error(png, "image too large");
  session->size = {static_cast<int>(width), static_cast<int>(height)};
  const DecodePlan plan = session->request.toDrawnSize().planFor(session->size);
  session->target = plan.target;
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  session->resampler.emplace(
      plan.region.x, plan.region.y, plan.region.size(), plan.target,
      interlaced ? AreaResampler::RowOrder::anyOrder : AreaResampler::RowOrder::topToBottom);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
}

void onRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  auto* session = static_cast<ReadSession*>(png_get_progressive_ptr(png));
  if (session->deadline.passed()) png_error(png, "out of time");
  const auto width = static_cast<png_uint_32>(session->size.width);
  if (png_get_interlace_type(png, session->info) == PNG_INTERLACE_NONE) {
    session->resampler->addPixels(static_cast<int>(rowNumber), 0, 1, session->size.width, row);
  } else {
    session->resampler->addPixels(static_cast<int>(PNG_ROW_FROM_PASS_ROW(rowNumber, pass)),
                                  static_cast<int>(PNG_COL_FROM_PASS_COL(0, pass)),
                                  static_cast<int>(PNG_PASS_COL_OFFSET(pass)),
                                  static_cast<int>(PNG_PASS_COLS(width, pass)), row);
  }
  ++session->rowsRead;
}

bool read(ReadSession& session, const Data& data) {
  png_structp png = session.png;
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_user_limits(png, UIImage::kMaxHeaderSide, UIImage::kMaxHeaderSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_progressive_read_fn(png, &session, onHeader, onRow, nullptr);
  // In pieces, so a PNG kept in its file is never read whole.
  for (std::size_t offset = 0; offset < data.size();) {
    if (session.deadline.passed()) return false;
    const std::size_t got = data.copyBytes(offset, session.chunk.data(), session.chunk.size());
    if (got == 0) break;
    png_process_data(png, session.info, session.chunk.data(), got);
    offset += got;
  }
  return true;
}

void appendOutput(png_structp png, png_bytep bytes, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), bytes, bytes + length);
}

void flushOutput(png_structp) {}

struct WriteSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<std::uint8_t> bytes;

  WriteSession() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~WriteSession() { png_destroy_write_struct(&png, &info); }
  WriteSession(const WriteSession&) = delete;
  WriteSession& operator=(const WriteSession&) = delete;
};

bool write(WriteSession& session, int width, int height, PngRowFilter filter,
           const std::function<const std::uint8_t*(int y)>& row) {
  png_structp png = session.png;
  png_infop info = session.info;
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, &session.bytes, appendOutput, flushOutput);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Every PNG here is made to be read soon, often once: speed matters more
  // than size, so the fastest compression with one cheap filter.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 filter == PngRowFilter::sub ? PNG_FILTER_SUB : PNG_FILTER_UP);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // libpng's row type is non-const, but writing only reads it.
    png_write_row(png, const_cast<png_bytep>(row(y)));
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool looksLikePng(const Data& data) {
  png_byte signature[8];
  return data.copyBytes(0, signature, sizeof signature) == sizeof signature &&
         png_sig_cmp(signature, 0, 8) == 0;
}

std::optional<UIImage> decodePng(const Data& data, const DecodeRequest& request,
                                 const DecodeBudget& budget) {
  ReadSession session(budget);
  session.request = request;
  session.chunk.resize(kReadChunkBytes);
  if (session.info == nullptr || !read(session, data) || session.rowsRead == 0) {
    return std::nullopt;
  }
  return UIImage(session.target.width, session.target.height, session.resampler->finish());
}

Data encodePng(const UIImage& image) {
  const std::size_t stride = static_cast<std::size_t>(image.width()) * 4;
  return encodePngRows(image.width(), image.height(), PngRowFilter::sub, [&](int y) {
    return image.rgba().data() + stride * static_cast<std::size_t>(y);
  });
}

Data encodePngRows(int width, int height, PngRowFilter filter,
                   const std::function<const std::uint8_t*(int y)>& row) {
  WriteSession session;
  if (session.info == nullptr || !write(session, width, height, filter, row)) {
    throw std::runtime_error("PNG encoding failed");
  }
  return Data(std::move(session.bytes));
}

}  // namespace platform::imaging
