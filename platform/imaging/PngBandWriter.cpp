/*
 * Encodes RGBA rows as a PNG by compressing bands of rows on several threads and joining the
 * pieces into one zlib stream. encodePngInBands divides the rows, deflateBand filters and
 * compresses each band on its own, and the results are concatenated in row order, their checksums
 * combined, and cut into IDAT chunks. With more than one band the row filler runs on several
 * threads at once, and a row just above a band boundary is asked for twice, so it must allow
 * concurrent calls and give the same pixels each time.
 */
#include "platform/imaging/PngBandWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/foundation/ProcessorCount.h"

namespace platform::imaging {
namespace {

// Below this many bytes of pixels a band is not worth a thread.
constexpr std::size_t kMinimumBandBytes = 2 * 1024 * 1024;
constexpr unsigned kMaximumBands = 8;
// The largest IDAT chunk written; readers take any size, this keeps each modest.
constexpr std::size_t kMaximumChunkBytes = 1024 * 1024;
constexpr std::uint8_t kUpFilter = 2;

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Taking an array of five admits just a four-letter literal; its closing null is not written.
void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size) {
  appendBigEndian(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  // The CRC covers the type and the data but not the length, hence the start at typeAt.
  const uLong crc = crc32_z(0, out.data() + typeAt, 4 + size);
  appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// One band of rows as raw deflate data, ending on a byte boundary (a sync
// flush) so that the bands join, or with the final block for the last band.
struct Band {
  int firstRow = 0;
  // One past the band's last row.
  int endRow = 0;
  bool last = false;
  std::vector<std::uint8_t> deflated;
  // Checksum of the filtered rows before compression, filter bytes included; this call gives
  // zlib's starting value.
  uLong adler = adler32(0, nullptr, 0);
  std::size_t filteredBytes = 0;
  std::exception_ptr failure;
};

void deflateBand(Band& band, int width, const PngRowFiller& fillRow) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // PNG treats the row above the first one as zeros, so band 0 keeps this as it is.
  std::vector<std::uint8_t> previous(rowBytes, 0);
  std::vector<std::uint8_t> current(rowBytes);
  std::vector<std::uint8_t> filtered(rowBytes + 1);
  filtered[0] = kUpFilter;
  // Up reads the row above, which the band before holds: fill it here too.
  if (band.firstRow > 0) fillRow(band.firstRow - 1, previous.data());

  z_stream stream{};
  // Negative window bits ask for raw deflate without zlib's header and trailer, which the joined
  // stream carries just once. Each band starts with an empty window, so no match reaches back into
  // another band.
  if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("PNG encoding failed");
  }
  const auto run = [&](int flush) {
    std::array<std::uint8_t, 64 * 1024> out;
    int status;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) {
        deflateEnd(&stream);
        throw std::runtime_error("PNG encoding failed");
      }
      band.deflated.insert(band.deflated.end(), out.data(),
                           out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  };
  for (int y = band.firstRow; y < band.endRow; ++y) {
    fillRow(y, current.data());
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // The difference wraps modulo 256: 3 below 5 is stored as 254, and a reader gets 3 back from
      // 254 + 5.
      filtered[i + 1] = static_cast<std::uint8_t>(current[i] - previous[i]);
    }
    band.adler = adler32_z(band.adler, filtered.data(), filtered.size());
    band.filteredBytes += filtered.size();
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    run(Z_NO_FLUSH);
    // The row just written becomes the one above, and the older buffer is reused for the next
    // fill.
    std::swap(previous, current);
  }
  run(band.last ? Z_FINISH : Z_SYNC_FLUSH);
  deflateEnd(&stream);
}

}  // namespace

Data encodePngInBands(int width, int height, const PngRowFiller& fillRow) {
  if (width <= 0 || height <= 0) throw std::runtime_error("PNG encoding failed");
  const std::size_t pixelBytes =
      static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
  const unsigned threads = usableProcessorCount();
  // 1500×1500 pixels are 9,000,000 bytes, enough for 4 bands; a small image gets 1. The upper
  // bound must not fall below 1, so this relies on a processor count of at least 1.
  const auto bandCount = static_cast<int>(std::clamp<std::size_t>(
      pixelBytes / kMinimumBandBytes, 1,
      std::min<std::size_t>({threads, kMaximumBands, static_cast<std::size_t>(height)})));

  std::vector<Band> bands(static_cast<std::size_t>(bandCount));
  for (int b = 0; b < bandCount; ++b) {
    // Each band ends where the next begins: 10 rows in 3 bands give 0–3, 3–6 and 6–10, ends
    // excluded. The product is taken in long long so that it cannot overflow an int.
    bands[b].firstRow = static_cast<int>(static_cast<long long>(height) * b / bandCount);
    bands[b].endRow = static_cast<int>(static_cast<long long>(height) * (b + 1) / bandCount);
    bands[b].last = b == bandCount - 1;
  }
  const auto work = [&](Band& band) {
    try {
      deflateBand(band, width, fillRow);
    } catch (...) {
      // An exception leaving a thread's function would end the process, so it is kept for the
      // calling thread to rethrow.
      band.failure = std::current_exception();
    }
  };
  {
    // The jthreads join when this scope closes, so every band is complete before its failure or
    // bytes are read. The calling thread takes band 0 itself.
    std::vector<std::jthread> helpers;
    for (std::size_t b = 1; b < bands.size(); ++b) helpers.emplace_back(work, std::ref(bands[b]));
    work(bands[0]);
  }
  for (const Band& band : bands) {
    if (band.failure) std::rethrow_exception(band.failure);
  }

  // The zlib stream: its header (deflate, 32 KiB window, fastest), the bands,
  // and the Adler-32 of all filtered rows.
  std::vector<std::uint8_t> stream{0x78, 0x01};
  uLong adler = adler32(0, nullptr, 0);
  for (const Band& band : bands) {
    stream.insert(stream.end(), band.deflated.begin(), band.deflated.end());
    // Combining needs the length of the second part before compression, and the parts must come in
    // row order.
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
  }
  appendBigEndian(stream, static_cast<std::uint32_t>(adler));

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Each chunk adds 12 bytes for length, type and CRC; the 64 cover the signature, IHDR, IEND and
  // a last partial IDAT, 57 bytes together.
  png.reserve(stream.size() + stream.size() / kMaximumChunkBytes * 12 + 64);
  std::vector<std::uint8_t> header;
  appendBigEndian(header, static_cast<std::uint32_t>(width));
  appendBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(),
                {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive-capable filters, no interlace
  appendChunk(png, "IHDR", header.data(), header.size());
  // The chunks cut the zlib stream at arbitrary bytes, without regard to bands: 2.5 MiB become
  // chunks of 1, 1 and 0.5 MiB.
  for (std::size_t at = 0; at < stream.size(); at += kMaximumChunkBytes) {
    appendChunk(png, "IDAT", stream.data() + at, std::min(kMaximumChunkBytes, stream.size() - at));
  }
  appendChunk(png, "IEND", nullptr, 0);
  return Data(std::move(png));
}

}  // namespace platform::imaging
