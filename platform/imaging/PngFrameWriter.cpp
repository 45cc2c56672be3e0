#include "platform/imaging/PngFrameWriter.h"

#include <algorithm>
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
    bands_.push_back(PngBand{first, std::min(height_, first + rowsPerBand_), {}, 1, 0});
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
  std::vector<PngBand*> stale;
  std::size_t staleBytes = 0;
  for (PngBand& band : bands_) {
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
      PngBandDeflater deflater(width_, frame.fillRow);
      for (std::size_t i = stale.size() * run / runs; i < stale.size() * (run + 1) / runs; ++i) {
        deflater.deflate(*stale[i]);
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

  return joinPngBands(width_, height_, bands_);
}

}  // namespace platform::imaging
