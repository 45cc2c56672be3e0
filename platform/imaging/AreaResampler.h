#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace platform::imaging {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PixelSize& size);

// `source` shrunk, aspect ratio kept, so its longer side is at most `maxSide`;
// unchanged when it already fits. Neither side drops below 1.
PixelSize fitWithin(PixelSize source, int maxSide);

// Shrinks a part of an RGBA8 image with an area (box) filter while its rows
// arrive, so the source never has to be held whole; pixels outside the part
// are passed over. Averaging is weighted by alpha, so
// the colour of transparent pixels does not bleed into their neighbours.
class AreaResampler {
 public:
  // How source rows arrive: in order top to bottom, each whole (two rows of
  // sums suffice), or in any order and in pieces (interlaced PNG passes; one
  // sum per target pixel).
  enum class RowOrder { topToBottom, anyOrder };

  // The region's columns x to x + regionWidth - 1 and rows y to
  // y + regionHeight - 1 of the source become `target`, which must not be
  // larger than the region on either side.
  AreaResampler(int regionX, int regionY, PixelSize region, PixelSize target, RowOrder order);

  // Adds `count` pixels of source row y, at columns firstColumn, firstColumn +
  // columnStep, ...; `rgba` holds them contiguously.
  void addPixels(int y, int firstColumn, int columnStep, int count, const std::uint8_t* rgba);

  // The target image; parts no source pixel reached are transparent black.
  std::vector<std::uint8_t> finish();

 private:
  struct Coverage {
    int first;           // target index the source cell starts in
    float firstWeight;   // its share in that target cell, in target units
    float secondWeight;  // its share in the next one (0 when none)
  };
  static std::vector<Coverage> coverages(int sourceLength, int targetLength);
  void flushRow(int targetRow);

  int regionX_;
  int regionY_;
  PixelSize source_;  // the region's size
  PixelSize target_;
  RowOrder order_;
  std::vector<Coverage> columns_;
  std::vector<Coverage> rows_;
  // Per target pixel: colour × alpha sums (3) and the alpha sum.
  std::vector<float> sums_;
  std::vector<float> rowScratch_;
  std::vector<std::uint8_t> output_;
  int nextRowToFlush_ = 0;
};

}  // namespace platform::imaging
