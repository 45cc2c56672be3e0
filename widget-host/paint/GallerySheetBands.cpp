#include "widget-host/paint/GallerySheetBands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

#include "platform/foundation/ProcessorCount.h"
#include "platform/imaging/PngBands.h"
#include "widget-host/paint/Wallpaper.h"

namespace platform {
namespace {

// A band's height (whole points, as the sheet's is): a few of them painted at
// once cost little memory next to the whole sheet, and each is worth a
// thread's deflate stream.
constexpr double kBandPoints = 8;
constexpr unsigned kMaximumBandThreads = 6;

// The rows top...top + kBandPoints of the sheet painted onto `band` (a canvas
// that tall, as wide as the sheet, painted again for each band: the
// wallpaper covers what it held): the windows' pixels over the wallpaper, then
// the captions, as the plain sheet paints them there.
void paintBand(Canvas& band, const GalleryContent& content, const GallerySheetPlan& plan,
               const std::vector<GalleryItemWindow>& windows, int scale, double top) {
  const CanvasStateGuard placed(band);
  band.translate(0, -top);
  paintWallpaper(band, Rect{{0, 0}, plan.size});
  const int firstRow = static_cast<int>(top) * scale;
  for (const GalleryItemWindow& window : windows) {
    // Only a window that reaches into the band is looked at: the others may be gone.
    if (window.origin.y < top + kBandPoints && window.origin.y + window.size.height > top)
      band.copyPixels(*window.pixels, window.x, window.y - firstRow);
  }
  // A caption's ink may reach a little past its box.
  for (const GallerySlot& slot : plan.slots) {
    if (slot.captionBox.maxY() + kGalleryItemReach > top &&
        slot.captionBox.minY() - kGalleryItemReach < top + kBandPoints) {
      drawGalleryCaption(band, content, slot);
    }
  }
}

// Runs `work` on this thread and threads - 1 more, and throws the first fault any met.
void runOnThreads(unsigned threads, const std::function<void()>& work) {
  threads = std::max(1u, threads);
  std::vector<std::exception_ptr> failures(threads);
  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
      helpers.emplace_back([&, t] {
        try {
          work();
        } catch (...) {
          failures[t] = std::current_exception();
        }
      });
    }
    try {
      work();
    } catch (...) {
      failures[0] = std::current_exception();
    }
  }
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace

std::vector<GalleryItemWindow> galleryItemWindows(const GallerySheetPlan& plan, int scale) {
  std::vector<GalleryItemWindow> windows;
  for (const GallerySlot& slot : plan.slots) {
    // Whole points, so the window's pixels are the sheet's moved by whole pixels.
    const double left = std::max(0.0, std::floor(slot.frame.minX() - kGalleryItemReach));
    const double windowTop = std::max(0.0, std::floor(slot.frame.minY() - kGalleryItemReach));
    const double right =
        std::min(plan.size.width, std::ceil(slot.frame.maxX() + kGalleryItemReach));
    const double windowBottom =
        std::min(plan.size.height, std::ceil(slot.frame.maxY() + kGalleryItemReach));
    const Size size{right - left, windowBottom - windowTop};
    auto pixels = std::make_unique<Canvas>(size, scale);
    {
      const CanvasStateGuard placed(*pixels);
      pixels->translate(-left, -windowTop);
      paintWallpaper(*pixels, Rect{{0, 0}, plan.size});
    }
    windows.push_back(GalleryItemWindow{Point{left, windowTop}, size,
                                        static_cast<int>(left) * scale,
                                        static_cast<int>(windowTop) * scale, std::move(pixels)});
  }
  return windows;
}

void paintGalleryItemWindow(GalleryItemWindow& window, const GallerySlot& slot,
                            const std::function<void(Canvas&)>& paintItem) {
  Canvas& canvas = *window.pixels;
  const CanvasStateGuard placed(canvas);
  canvas.translate(slot.frame.minX() - window.origin.x, slot.frame.minY() - window.origin.y);
  paintItem(canvas);
}

Data encodeGallerySheetInBands(const GalleryContent& content, const GallerySheetPlan& plan,
                               std::vector<GalleryItemWindow> windows, int scale) {
  const int width = static_cast<int>(std::ceil(plan.size.width * scale));
  const int height = static_cast<int>(std::ceil(plan.size.height * scale));
  const int bands = static_cast<int>(std::ceil(plan.size.height / kBandPoints));
  std::vector<imaging::PngBand> deflated(static_cast<std::size_t>(bands));
  std::atomic<int> next = 0;
  // A window goes as soon as the last band it reaches into is painted.
  const auto bandsOf = [](const GalleryItemWindow& window) {
    const int first = static_cast<int>(std::floor(window.origin.y / kBandPoints));
    const int end =
        static_cast<int>(std::ceil((window.origin.y + window.size.height) / kBandPoints));
    return std::pair{first, end};
  };
  std::vector<std::atomic<int>> bandsLeft(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const auto [first, end] = bandsOf(windows[i]);
    bandsLeft[i] = end - first;
  }
  const auto work = [&] {
    // The band being deflated; its first row is not filtered, so it needs no row above.
    imaging::PngFrame band;
    int bandRow = 0;
    const imaging::PngRowFiller fillRow = [&](int y, std::uint8_t* rgba) {
      band.fillRow(y - bandRow, rgba);
    };
    imaging::PngBandDeflater deflater(width, fillRow);
    Canvas painted(Size{plan.size.width, kBandPoints}, scale);
    for (int b = next++; b < bands; b = next++) {
      const double top = b * kBandPoints;
      paintBand(painted, content, plan, windows, scale, top);
      band = painted.pngFrame();
      bandRow = static_cast<int>(top) * scale;
      imaging::PngBand& out = deflated[static_cast<std::size_t>(b)];
      out.firstRow = bandRow;
      out.endRow = std::min(height, static_cast<int>(top + kBandPoints) * scale);
      deflater.deflate(out, imaging::PngBandDeflater::FirstRow::unfiltered);
      for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto [first, end] = bandsOf(windows[i]);
        if (b >= first && b < end && --bandsLeft[i] == 0) windows[i].pixels.reset();
      }
    }
  };
  runOnThreads(std::min<unsigned>(static_cast<unsigned>(bands),
                                  std::min(usableProcessorCount(), kMaximumBandThreads)),
               [&] {
                 try {
                   work();
                 } catch (...) {
                   next = bands;
                   throw;
                 }
               });
  return imaging::joinPngBands(width, height, deflated);
}

}  // namespace platform
