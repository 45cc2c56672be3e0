#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/imaging/PngBands.h"

namespace platform::imaging {

// One picture as its owner keeps it: `height` rows of `rowBytes` bytes each,
// `stride` bytes apart, in a format where equal bytes are equal pixels, and
// how a row becomes straight RGBA.
struct PngFrame {
  int width = 0;
  int height = 0;
  const std::uint8_t* rows = nullptr;
  std::size_t stride = 0;
  std::size_t rowBytes = 0;
  PngRowFiller fillRow;
};

// Writes successive pictures of one slot as non-interlaced 8-bit RGBA PNGs,
// every row Up-filtered and deflated at zlib's fastest level (the pixels
// encodePngRows writes, not its bytes). The rows are cut into small bands,
// each deflated on its own and sent as an IDAT chunk of its own. With the Up
// filter a band's bytes depend only on its rows and the row above it, so a
// band whose rows and the row above are as in the last picture keeps its
// chunk: a picture in which a strip changed deflates only that strip. Many
// changed rows are deflated on several threads. The bytes are those a fresh
// writer writes. Throws std::runtime_error when zlib fails (out of memory);
// the next picture is then written whole.
class PngFrameWriter {
 public:
  Data write(const PngFrame& frame) { return encode(frame, true); }
  // A picture written once: no rows are kept for a next one, and the rows are
  // cut into one band for each thread that deflates them.
  static Data writeOnce(const PngFrame& frame);

  // How much of the last picture was deflated anew.
  struct Work {
    int rowsPerBand = 0;
    int bands = 0;
    int deflatedBands = 0;
  };
  Work lastWork() const { return work_; }

 private:
  Data encode(const PngFrame& frame, bool keepsRows);
  void cutIntoBands(const PngFrame& frame, int rowsPerBand);

  int width_ = 0;
  int height_ = 0;
  std::size_t rowBytes_ = 0;
  int rowsPerBand_ = 0;
  // The last picture's rows as its owner kept them, to tell which rows changed.
  std::vector<std::uint8_t> kept_;
  std::vector<PngBand> bands_;
  Work work_;
};

}  // namespace platform::imaging
