#include "platform/imaging/PngBands.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace platform::imaging {
namespace {

constexpr std::uint8_t kNoFilter = 0;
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

}  // namespace

PngBandDeflater::PngBandDeflater(int width, const PngRowFiller& fillRow)
    : rowBytes_(static_cast<std::size_t>(width) * 4),
      fillRow_(fillRow),
      previous_(rowBytes_),
      current_(rowBytes_),
      filtered_(rowBytes_ + 1) {
  if (deflateInit2(&stream_, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("PNG encoding failed");
  }
}

PngBandDeflater::~PngBandDeflater() { deflateEnd(&stream_); }

void PngBandDeflater::deflate(PngBand& band, FirstRow first) {
  if (deflateReset(&stream_) != Z_OK) throw std::runtime_error("PNG encoding failed");
  // Up from a row of zeros is None, filter byte aside.
  const bool unfiltered = band.firstRow == 0 || first == FirstRow::unfiltered;
  if (unfiltered) {
    std::fill(previous_.begin(), previous_.end(), 0);
  } else if (filledRow_ != band.firstRow - 1) {
    fillRow_(band.firstRow - 1, previous_.data());
  }
  std::vector<std::uint8_t>& chunk = band.chunk;
  chunk.clear();
  const std::size_t lengthAt = openChunk(chunk, "IDAT");
  if (band.firstRow == 0) chunk.insert(chunk.end(), kZlibHeader.begin(), kZlibHeader.end());
  band.adler = adler32(0, nullptr, 0);
  band.filteredBytes = 0;
  for (int y = band.firstRow; y < band.endRow; ++y) {
    fillRow_(y, current_.data());
    filtered_[0] = unfiltered && y == band.firstRow ? kNoFilter : kUpFilter;
    for (std::size_t i = 0; i < rowBytes_; ++i) {
      filtered_[i + 1] = static_cast<std::uint8_t>(current_[i] - previous_[i]);
    }
    band.adler = adler32_z(band.adler, filtered_.data(), filtered_.size());
    band.filteredBytes += filtered_.size();
    stream_.next_in = filtered_.data();
    stream_.avail_in = static_cast<uInt>(filtered_.size());
    run(Z_NO_FLUSH, chunk);
    std::swap(previous_, current_);
  }
  filledRow_ = band.endRow - 1;
  // A sync flush ends the band on a byte boundary, so bands join in any company.
  run(Z_SYNC_FLUSH, chunk);
  sealChunk(chunk, lengthAt);
}

void PngBandDeflater::run(int flush, std::vector<std::uint8_t>& chunk) {
  std::array<std::uint8_t, std::size_t{64} * 1024> out;
  do {
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    if (::deflate(&stream_, flush) == Z_STREAM_ERROR)
      throw std::runtime_error("PNG encoding failed");
    chunk.insert(chunk.end(), out.data(), out.data() + (out.size() - stream_.avail_out));
  } while (stream_.avail_out == 0);
}

Data joinPngBands(int width, int height, const std::vector<PngBand>& bands) {
  std::size_t size = 8 + 25 + 12 + kFinalBlock.size() + 4 + 12;
  for (const PngBand& band : bands) size += band.chunk.size();
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.reserve(size);
  const std::size_t header = openChunk(png, "IHDR");
  appendBigEndian(png, static_cast<std::uint32_t>(width));
  appendBigEndian(png, static_cast<std::uint32_t>(height));
  // 8 bits, RGBA, deflate, adaptive-capable filters, no interlace.
  png.insert(png.end(), {8, 6, 0, 0, 0});
  sealChunk(png, header);
  uLong adler = adler32(0, nullptr, 0);
  for (const PngBand& band : bands) {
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
