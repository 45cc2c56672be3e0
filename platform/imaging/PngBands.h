#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/foundation/Data.h"

namespace platform::imaging {

// Fills `rgba` with row y as width × 4 bytes of straight RGBA. Called from
// several threads at once, each with rows and a buffer of its own.
using PngRowFiller = std::function<void(int y, std::uint8_t* rgba)>;

// Rows firstRow...endRow - 1 of a non-interlaced 8-bit RGBA PNG, Up-filtered
// and deflated at zlib's fastest level on their own. With the Up filter a
// band's bytes depend only on its rows and the row above it, so bands are
// deflated in any order, on any thread, and joined.
struct PngBand {
  int firstRow = 0;
  int endRow = 0;
  // The IDAT chunk whole: length, type, the band's deflate blocks ending on a
  // sync flush, CRC.
  std::vector<std::uint8_t> chunk;
  unsigned long adler = 1;
  std::size_t filteredBytes = 0;
};

// One thread's deflate stream and row buffers, used for band after band.
// Throws std::runtime_error when zlib fails (out of memory).
class PngBandDeflater {
 public:
  // Rows come from `fillRow`, which must outlive the deflater.
  PngBandDeflater(int width, const PngRowFiller& fillRow);
  ~PngBandDeflater();
  PngBandDeflater(const PngBandDeflater&) = delete;
  PngBandDeflater& operator=(const PngBandDeflater&) = delete;

  // How a band's first row is filtered.
  enum class FirstRow {
    // Up, from the row above, which is filled too unless this deflater has just filled it.
    up,
    // None: the band needs no row above, as a band of a picture painted in bands has none.
    unfiltered,
  };
  // Deflates the band's rows into its chunk.
  void deflate(PngBand& band, FirstRow first = FirstRow::up);

 private:
  void run(int flush, std::vector<std::uint8_t>& chunk);

  std::size_t rowBytes_;
  const PngRowFiller& fillRow_;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> current_;
  std::vector<std::uint8_t> filtered_;
  int filledRow_ = -1;
  z_stream stream_{};
};

// The PNG of a picture of that size whose rows the bands, in order, hold.
Data joinPngBands(int width, int height, const std::vector<PngBand>& bands);

}  // namespace platform::imaging
