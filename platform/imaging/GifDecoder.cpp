/*
 * Turns a GIF's first frame into RGBA rows as wide as the logical screen and feeds them one by one
 * to an AreaResampler, which yields the bitmap at the planned size. giflib pulls its input through
 * readBytes, which moves a Reader along the data. The order of steps follows the file: the screen
 * size is checked, records are passed over up to the first image descriptor, with the transparent
 * index noted on the way, and then the frame's lines are read.
 */
#include "platform/imaging/GifDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "platform/imaging/AreaResampler.h"

// A GIF cut inside its first frame keeps the rows it holds, as a cut JPEG or
// PNG does; one that ends before any frame gives nothing.

namespace platform::imaging {
namespace {

struct Reader {
  const Data* data;
  std::size_t offset = 0;
};

// The offset moves by what was copied, not by what was asked for; a short count tells giflib that
// the input has run out.
int readBytes(GifFileType* gif, GifByteType* into, int count) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const std::size_t got =
      reader->data->copyBytes(reader->offset, into, static_cast<std::size_t>(count));
  reader->offset += got;
  return static_cast<int>(got);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The rows of an interlaced frame, in the order its four passes send them.
std::vector<int> interlacedRows(int height) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  // A height of 10 gives 0 8, then 4, then 2 6, then 1 3 5 7 9: each row exactly once.
  const int starts[] = {0, 4, 2, 1};
  const int steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = starts[pass]; y < height; y += steps[pass]) rows.push_back(y);
  }
  return rows;
}

}  // namespace

bool looksLikeGif(const Data& data) {
  std::uint8_t header[6];
  return data.copyBytes(0, header, sizeof header) == sizeof header &&
         (std::memcmp(header, "GIF87a", 6) == 0 || std::memcmp(header, "GIF89a", 6) == 0);
}

std::optional<UIImage> decodeGif(const Data& data, const DecodeRequest& request,
                                 const DecodeBudget& budget) {
  const DecodeDeadline deadline(budget);
  Reader reader{&data};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readBytes, &error));
  if (!gif) return std::nullopt;
  // A negative side becomes 0 and is refused below, instead of turning into a huge unsigned
  // number.
  const std::uint64_t width = static_cast<std::uint64_t>(std::max(0, gif->SWidth));
  const std::uint64_t height = static_cast<std::uint64_t>(std::max(0, gif->SHeight));
  if (width == 0 || height == 0 || width > UIImage::kMaxHeaderSide ||
      height > UIImage::kMaxHeaderSide || width * height > UIImage::kMaxHeaderPixels) {
    return std::nullopt;
  }
  const PixelSize screen{static_cast<int>(width), static_cast<int>(height)};

  // Stays at a value no pixel index can equal unless a graphics control extension names one; the
  // last such extension before the frame wins.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE)
      return std::nullopt;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
      // The first byte of a block is its length, and the content starts one byte later.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
      }
      // The remaining sub-blocks have to be read to the end, or the next record type would be
      // taken from the middle of this extension.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
    break;
  }

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  // The frame's own size sets the line buffer and the number of lines decoded, so it is bounded
  // against the screen before either is used.
  if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 ||
      static_cast<std::uint64_t>(frame.Width) > width * 4 ||
      static_cast<std::uint64_t>(frame.Height) > height * 4) {
    return std::nullopt;
  }
  const DecodePlan plan = request.toDrawnSize().planFor(screen);
  AreaResampler resampler(
      plan.region.x, plan.region.y, plan.region.size(), plan.target,
      frame.Interlace ? AreaResampler::RowOrder::anyOrder : AreaResampler::RowOrder::topToBottom);
  // Rows of the screen the frame leaves alone are transparent: in row order
  // they are handed over too, so every target row is finished.
  std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width));
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(screen.width) * 4, 0);
  const auto handOver = [&](int y) { resampler.addPixels(y, 0, 1, screen.width, rgba.data()); };
  // A frame may reach past the screen: with Left 90, Width 20 and a screen 100 wide, columns 90 to
  // 99 are drawn from indices 0 to 9.
  const int firstColumn = std::clamp(frame.Left, 0, screen.width);
  const int lastColumn = std::clamp(frame.Left + frame.Width, 0, screen.width);
  if (!frame.Interlace) {
    for (int y = 0; y < std::min(frame.Top, screen.height); ++y) handOver(y);
  }
  const std::vector<int> order =
      frame.Interlace ? interlacedRows(frame.Height) : std::vector<int>{};
  for (int k = 0; k < frame.Height; ++k) {
    if (deadline.passed()) return std::nullopt;
    if (DGifGetLine(gif.get(), indices.data(), frame.Width) == GIF_ERROR) {
      // Failing on the first line leaves nothing to show; failing later keeps the rows already
      // handed over.
      if (k == 0) return std::nullopt;
      break;
    }
    const int y = frame.Top + (frame.Interlace ? order[static_cast<std::size_t>(k)] : k);
    // Tested only after the line is read, because giflib decodes lines in sequence and an
    // off-screen one must still be consumed.
    if (y < 0 || y >= screen.height) continue;
    // One buffer serves all rows, so a pixel skipped below would otherwise show the row handed
    // over before.
    std::fill(rgba.begin(), rgba.end(), 0);
    for (int x = firstColumn; x < lastColumn; ++x) {
      const int index = indices[static_cast<std::size_t>(x - frame.Left)];
      // The second test also keeps the lookup inside the colour table; such pixels stay
      // transparent.
      if (index == transparent || index >= colours->ColorCount) continue;
      const GifColorType& colour = colours->Colors[index];
      std::uint8_t* pixel = &rgba[static_cast<std::size_t>(x) * 4];
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      pixel[3] = 255;
    }
    handOver(y);
  }
  if (!frame.Interlace) {
    std::fill(rgba.begin(), rgba.end(), 0);
    // With Top 10, Height 20 and a screen 50 high, rows 0 to 9 went first, the frame filled 10 to
    // 29, and 30 to 49 follow here.
    for (int y = std::max(0, frame.Top + frame.Height); y < screen.height; ++y) handOver(y);
  }
  return UIImage(plan.target.width, plan.target.height, resampler.finish());
}

}  // namespace platform::imaging
