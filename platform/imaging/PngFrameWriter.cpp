#include "platform/imaging/PngFrameWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/foundation/ProcessorCount.h"

namespace platform::imaging {
namespace {

// About this many bytes of pixels to a band: small enough that a changed
// strip costs little more than its rows, large enough that starting each band
// with an empty window costs little compression.
constexpr std::size_t kBandPixelBytes = 32 * 1024;
// Below this many bytes of pixels to deflate, a helper thread is not worth it.
constexpr std::size_t kMinimumThreadBytes = 2 * 1024 * 1024;
constexpr unsigned kMaximumThreads = 8;
constexpr std::uint8_t kUpFilter = 2;
// The zlib header (deflate, 32 KiB window, fastest) before the first band.
constexpr std::array<std::uint8_t, 2> kZlibHeader{0x78, 0x01};
// An empty final block of fixed codes: it ends the stream after the last sync flush.
constexpr std::array<std::uint8_t, 2> kFinalBlock{0x03, 0x00};

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes the length and the CRC of a chunk whose type and data follow `lengthAt`.
void sealChunk(std::vector<std::uint8_t>& out, std::size_t lengthAt) {
  const std::size_t dataSize = out.size() - lengthAt - 8;
  for (int i = 0; i < 4; ++i)
    out[lengthAt + i] = static_cast<std::uint8_t>(dataSize >> (24 - 8 * i));
  const uLong crc = crc32_z(0, out.data() + lengthAt + 4, 4 + dataSize);
  appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Starts a chunk: room for its length, then its type. Returns where it starts.
std::size_t openChunk(std::vector<std::uint8_t>& out, const char (&type)[5]) {
  const std::size_t at = out.size();
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), type, type + 4);
  return at;
}

// One thread's deflate stream and row buffers, used for band after band.
class BandDeflater {
 public:
  BandDeflater(int width, const PngRowFiller& fillRow)
      : rowBytes_(static_cast<std::size_t>(width) * 4),
        fillRow_(fillRow),
        previous_(rowBytes_),
        current_(rowBytes_),
        filtered_(rowBytes_ + 1) {
    filtered_[0] = kUpFilter;
    if (deflateInit2(&stream_, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("PNG encoding failed");
    }
  }
  ~BandDeflater() { deflateEnd(&stream_); }
  BandDeflater(const BandDeflater&) = delete;
  BandDeflater& operator=(const BandDeflater&) = delete;

  // The band's IDAT chunk, its rows' Adler-32 and their filtered length.
  void deflateRows(int firstRow, int endRow, std::vector<std::uint8_t>& chunk, uLong& adler,
                   std::size_t& filteredBytes) {
    if (deflateReset(&stream_) != Z_OK) throw std::runtime_error("PNG encoding failed");
    // Up reads the row above, which the band before holds: fill it here too,
    // unless this thread has just filled it.
    if (firstRow == 0) {
      std::fill(previous_.begin(), previous_.end(), 0);
    } else if (filledRow_ != firstRow - 1) {
      fillRow_(firstRow - 1, previous_.data());
    }
    chunk.clear();
    const std::size_t lengthAt = openChunk(chunk, "IDAT");
    if (firstRow == 0) chunk.insert(chunk.end(), kZlibHeader.begin(), kZlibHeader.end());
    adler = adler32(0, nullptr, 0);
    filteredBytes = 0;
    for (int y = firstRow; y < endRow; ++y) {
      fillRow_(y, current_.data());
      for (std::size_t i = 0; i < rowBytes_; ++i) {
        filtered_[i + 1] = static_cast<std::uint8_t>(current_[i] - previous_[i]);
      }
      adler = adler32_z(adler, filtered_.data(), filtered_.size());
      filteredBytes += filtered_.size();
      stream_.next_in = filtered_.data();
      stream_.avail_in = static_cast<uInt>(filtered_.size());
      run(Z_NO_FLUSH, chunk);
      std::swap(previous_, current_);
    }
    filledRow_ = endRow - 1;
    // A sync flush ends the band on a byte boundary, so bands join in any company.
    run(Z_SYNC_FLUSH, chunk);
    sealChunk(chunk, lengthAt);
  }

 private:
  void run(int flush, std::vector<std::uint8_t>& chunk) {
    std::array<std::uint8_t, 64 * 1024> out;
    do {
      stream_.next_out = out.data();
      stream_.avail_out = static_cast<uInt>(out.size());
      if (deflate(&stream_, flush) == Z_STREAM_ERROR)
        throw std::runtime_error("PNG encoding failed");
      chunk.insert(chunk.end(), out.data(), out.data() + (out.size() - stream_.avail_out));
    } while (stream_.avail_out == 0);
  }

  std::size_t rowBytes_;
  const PngRowFiller& fillRow_;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> current_;
  std::vector<std::uint8_t> filtered_;
  int filledRow_ = -1;
  z_stream stream_{};
};

// How many threads deflate this many bytes of pixels.
int threadsFor(std::size_t pixelBytes) {
  return static_cast<int>(std::clamp<std::size_t>(
      pixelBytes / kMinimumThreadBytes, 1, std::min(usableProcessorCount(), kMaximumThreads)));
}

}  // namespace

void PngFrameWriter::cutIntoBands(const PngFrame& frame, int rowsPerBand) {
  width_ = frame.width;
  height_ = frame.height;
  rowBytes_ = frame.rowBytes;
  kept_.clear();
  bands_.clear();
  rowsPerBand_ = rowsPerBand;
  for (int first = 0; first < height_; first += rowsPerBand_) {
    bands_.push_back(Band{first, std::min(height_, first + rowsPerBand_), {}, 1, 0});
  }
}

Data PngFrameWriter::writeOnce(const PngFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0) throw std::runtime_error("PNG encoding failed");
  const int threads = threadsFor(static_cast<std::size_t>(frame.width) * 4 *
                                 static_cast<std::size_t>(frame.height));
  PngFrameWriter writer;
  writer.cutIntoBands(frame, (frame.height + threads - 1) / threads);
  return writer.encode(frame, false);
}

Data PngFrameWriter::encode(const PngFrame& frame, bool keepsRows) {
  if (frame.width <= 0 || frame.height <= 0 || frame.rows == nullptr || frame.rowBytes == 0 ||
      frame.stride < frame.rowBytes) {
    throw std::runtime_error("PNG encoding failed");
  }
  if (frame.width != width_ || frame.height != height_ || frame.rowBytes != rowBytes_ ||
      bands_.empty()) {
    cutIntoBands(frame, static_cast<int>(std::max<std::size_t>(
                            1, kBandPixelBytes / (static_cast<std::size_t>(frame.width) * 4))));
  }
  const auto rowAt = [&](int y) { return frame.rows + frame.stride * static_cast<std::size_t>(y); };
  const auto keptAt = [&](int y) { return kept_.data() + rowBytes_ * static_cast<std::size_t>(y); };
  const bool first = kept_.empty();
  std::vector<bool> changed(static_cast<std::size_t>(height_), true);
  if (!first) {
    for (int y = 0; y < height_; ++y) changed[y] = std::memcmp(rowAt(y), keptAt(y), rowBytes_) != 0;
  }

  // A band is stale when one of its rows, or the row above them, changed.
  std::vector<Band*> stale;
  std::size_t staleBytes = 0;
  for (Band& band : bands_) {
    const auto from = changed.begin() + std::max(0, band.firstRow - 1);
    if (band.chunk.empty() ||
        std::find(from, changed.begin() + band.endRow, true) != changed.begin() + band.endRow) {
      stale.push_back(&band);
      staleBytes += static_cast<std::size_t>(band.endRow - band.firstRow) * width_ * 4;
    }
  }
  work_ = Work{rowsPerBand_, static_cast<int>(bands_.size()), static_cast<int>(stale.size())};

  // Stale bands in runs, one run to a thread when there is much to deflate.
  const std::size_t runs =
      std::min<std::size_t>(static_cast<std::size_t>(threadsFor(staleBytes)), stale.size());
  std::vector<std::exception_ptr> failures(runs);
  const auto deflateRun = [&](std::size_t run) {
    try {
      BandDeflater deflater(width_, frame.fillRow);
      for (std::size_t i = stale.size() * run / runs; i < stale.size() * (run + 1) / runs; ++i) {
        Band& band = *stale[i];
        deflater.deflateRows(band.firstRow, band.endRow, band.chunk, band.adler,
                             band.filteredBytes);
      }
    } catch (...) {
      failures[run] = std::current_exception();
    }
  };
  try {
    {
      std::vector<std::jthread> helpers;
      for (std::size_t run = 1; run < runs; ++run) helpers.emplace_back(deflateRun, run);
      if (runs > 0) deflateRun(0);
    }
    for (const auto& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
  } catch (...) {
    // Bands may hold half-written chunks, or chunks of rows that are not kept
    // (a thread that could not start leaves the rest undone): the next
    // picture is written whole.
    bands_.clear();
    throw;
  }

  if (keepsRows) {
    if (first) kept_.resize(rowBytes_ * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
      if (changed[y]) std::memcpy(keptAt(y), rowAt(y), rowBytes_);
    }
  }

  std::size_t size = 8 + 25 + 12 + kFinalBlock.size() + 4 + 12;
  for (const Band& band : bands_) size += band.chunk.size();
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.reserve(size);
  const std::size_t header = openChunk(png, "IHDR");
  appendBigEndian(png, static_cast<std::uint32_t>(width_));
  appendBigEndian(png, static_cast<std::uint32_t>(height_));
  // 8 bits, RGBA, deflate, adaptive-capable filters, no interlace.
  png.insert(png.end(), {8, 6, 0, 0, 0});
  sealChunk(png, header);
  uLong adler = adler32(0, nullptr, 0);
  for (const Band& band : bands_) {
    png.insert(png.end(), band.chunk.begin(), band.chunk.end());
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
  }
  const std::size_t end = openChunk(png, "IDAT");
  png.insert(png.end(), kFinalBlock.begin(), kFinalBlock.end());
  appendBigEndian(png, static_cast<std::uint32_t>(adler));
  sealChunk(png, end);
  sealChunk(png, openChunk(png, "IEND"));
  return Data(std::move(png));
}

}  // namespace platform::imaging
