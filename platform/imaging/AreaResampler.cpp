/*
 * Shrinks RGBA8 pixels by averaging the area each target pixel covers. The constructor works out
 * which one or two target cells each source column and row falls into, and `addPixels` uses those
 * weights to spread a row first across, then down into running sums. `flushRow` turns finished
 * sums into bytes, and `finish` flushes what remains and gives the image away, so it comes last.
 * When source and target sizes are equal, the pixels are copied and the sums are not used.
 */
#include "platform/imaging/AreaResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::imaging {

std::ostream& operator<<(std::ostream& out, const PixelSize& size) {
  return out << size.width << "x" << size.height;
}

// Rounds to the nearest pixel in 64-bit integers, so the products cannot overflow. For 3000x2000
// and a `maxSide` of 1000, the height is (2000 * 1000 + 1500) / 3000 = 667. The lower limit of 1
// keeps very thin images from losing a side.
PixelSize fitWithin(PixelSize source, int maxSide) {
  const int longer = std::max(source.width, source.height);
  if (longer <= maxSide) return source;
  const auto scaled = [&](int side) {
    const auto rounded = (static_cast<std::int64_t>(side) * maxSide + longer / 2) / longer;
    return std::max<int>(1, static_cast<int>(rounded));
  };
  return {scaled(source.width), scaled(source.height)};
}

AreaResampler::AreaResampler(int regionX, int regionY, PixelSize source, PixelSize target,
                             RowOrder order)
    : regionX_(regionX),
      regionY_(regionY),
      source_(source),
      target_(target),
      order_(order),
      output_(static_cast<std::size_t>(target.width) * target.height * 4, 0) {
  if (source_ == target_) return;
  columns_ = coverages(source.width, target.width);
  rows_ = coverages(source.height, target.height);
  // In order, one source row feeds at most two neighbouring target rows, and these differ modulo
  // 2, so two slots of sums serve the whole image. In any order, each target row needs its own.
  const int slots = order == RowOrder::topToBottom ? 2 : target.height;
  sums_.assign(static_cast<std::size_t>(slots) * target.width * 4, 0.0f);
  rowScratch_.assign(static_cast<std::size_t>(target.width) * 4, 0.0f);
}

// Exact in integers: source cell i spans [i·t/s, (i+1)·t/s) in target units,
// and a shrinking cell is never wider than one target cell, so it touches two at most.
std::vector<AreaResampler::Coverage> AreaResampler::coverages(int sourceLength, int targetLength) {
  std::vector<Coverage> result(static_cast<std::size_t>(sourceLength));
  const std::int64_t s = sourceLength;
  const std::int64_t t = targetLength;
  for (std::int64_t i = 0; i < s; ++i) {
    const std::int64_t first = i * t / s;
    // The end of target cell `first`, scaled by s to stay an integer. Shrinking 3 to 2, source
    // cell 1 spans 2 to 4 and the boundary is 3, so it gives 1/3 to each target cell; cells 0 and
    // 2 lie within one target cell and give it 2/3. Each target cell thus receives 1 in total.
    const std::int64_t boundary = (first + 1) * s;
    Coverage& cell = result[static_cast<std::size_t>(i)];
    cell.first = static_cast<int>(first);
    if ((i + 1) * t <= boundary || first + 1 >= t) {
      cell.firstWeight = static_cast<float>(static_cast<double>(t) / static_cast<double>(s));
      cell.secondWeight = 0.0f;
    } else {
      cell.firstWeight = static_cast<float>(static_cast<double>(boundary - i * t) / s);
      cell.secondWeight = static_cast<float>(static_cast<double>((i + 1) * t - boundary) / s);
    }
  }
  return result;
}

void AreaResampler::addPixels(int y, int firstColumn, int columnStep, int count,
                              const std::uint8_t* rgba) {
  y -= regionY_;
  if (y < 0 || y >= source_.height) return;
  // Only the pixels inside the region: k from `skipped` to `count` - 1.
  firstColumn -= regionX_;
  int skipped = 0;
  // Rounds up to the first pixel at column 0 or later: from column -3 in steps of 8, one pixel is
  // skipped and the next lands on column 5.
  if (firstColumn < 0) skipped = (-firstColumn + columnStep - 1) / columnStep;
  const int lastColumn = firstColumn + (count - 1) * columnStep;
  // Drops the pixels beyond the right edge. With a width of 10 and four pixels at 0, 4, 8 and 12,
  // (12 - 10) / 4 + 1 = 1 is dropped.
  if (lastColumn >= source_.width) count -= (lastColumn - source_.width) / columnStep + 1;
  if (count <= skipped) return;

  if (source_ == target_) {
    std::uint8_t* row = output_.data() + static_cast<std::size_t>(y) * target_.width * 4;
    for (int k = skipped; k < count; ++k) {
      std::memcpy(row + static_cast<std::size_t>(firstColumn + k * columnStep) * 4, rgba + k * 4,
                  4);
    }
    return;
  }

  // 1. Horizontally into one target-wide row of alpha-weighted sums.
  std::fill(rowScratch_.begin(), rowScratch_.end(), 0.0f);
  for (int k = skipped; k < count; ++k) {
    const std::uint8_t* p = rgba + static_cast<std::size_t>(k) * 4;
    const float alpha = p[3];
    const float values[4] = {p[0] * alpha, p[1] * alpha, p[2] * alpha, alpha};
    const Coverage& column = columns_[static_cast<std::size_t>(firstColumn + k * columnStep)];
    float* first = &rowScratch_[static_cast<std::size_t>(column.first) * 4];
    for (int c = 0; c < 4; ++c) first[c] += values[c] * column.firstWeight;
    // A cell in the last target column has no second share; without this test the write would run
    // past the end of the scratch row.
    if (column.secondWeight > 0.0f) {
      for (int c = 0; c < 4; ++c) first[4 + c] += values[c] * column.secondWeight;
    }
  }

  // 2. Vertically into the one or two target rows the source row covers.
  const Coverage& row = rows_[static_cast<std::size_t>(y)];
  const int slots = order_ == RowOrder::topToBottom ? 2 : target_.height;
  const auto addTo = [&](int targetRow, float weight) {
    float* sums = &sums_[static_cast<std::size_t>(targetRow % slots) * target_.width * 4];
    for (std::size_t i = 0; i < rowScratch_.size(); ++i) sums[i] += rowScratch_[i] * weight;
  };
  addTo(row.first, row.firstWeight);
  if (row.secondWeight > 0.0f) addTo(row.first + 1, row.secondWeight);

  // 3. In order, a target row is final once the source has passed its lower edge.
  if (order_ == RowOrder::topToBottom) {
    // Flushing here frees the slot before a later target row needs it. Shrinking 3 rows to 2,
    // source row 1 completes target row 0 (2 * 2 >= 3) and source row 2 completes row 1 (3 * 2 >=
    // 6). This is why an ordered row must arrive whole in one call.
    while (nextRowToFlush_ < target_.height &&
           static_cast<std::int64_t>(y + 1) * target_.height >=
               static_cast<std::int64_t>(nextRowToFlush_ + 1) * source_.height) {
      flushRow(nextRowToFlush_++);
    }
  }
}

void AreaResampler::flushRow(int targetRow) {
  const int slots = order_ == RowOrder::topToBottom ? 2 : target_.height;
  float* sums = &sums_[static_cast<std::size_t>(targetRow % slots) * target_.width * 4];
  std::uint8_t* out = output_.data() + static_cast<std::size_t>(targetRow) * target_.width * 4;
  // Sums are never negative: adding a half and truncating rounds them.
  const auto toByte = [](float value) {
    return static_cast<std::uint8_t>(std::min(value + 0.5f, 255.0f));
  };
  for (int x = 0; x < target_.width; ++x) {
    const float* cell = sums + static_cast<std::size_t>(x) * 4;
    // The weights of one target cell add up to 1, so the alpha sum is its alpha.
    const float alpha = cell[3];
    // Dividing by the alpha sum undoes the weighting. Opaque red and a transparent pixel at half
    // weight each give 32512.5 / 127.5 = 255 for red and 128 for alpha. With no alpha the colour
    // stays at its initial zero.
    if (alpha > 0.0f) {
      for (int c = 0; c < 3; ++c) out[x * 4 + c] = toByte(cell[c] / alpha);
    }
    out[x * 4 + 3] = toByte(alpha);
  }
  // With two slots, the target row after next adds into this same one and must start from zero.
  std::fill(sums, sums + static_cast<std::size_t>(target_.width) * 4, 0.0f);
}

std::vector<std::uint8_t> AreaResampler::finish() {
  // In any order, all rows are converted here; in order, only those the source did not complete.
  if (source_ != target_) {
    while (nextRowToFlush_ < target_.height) flushRow(nextRowToFlush_++);
  }
  return std::move(output_);
}

}  // namespace platform::imaging
