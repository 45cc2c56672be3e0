#include "widget-host/paint/GallerySheetBands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include "platform/foundation/ProcessorCount.h"
#include "platform/imaging/PngBands.h"
#include "widget-host/paint/Wallpaper.h"

namespace platform {
namespace {

// A band's height (whole points, as the sheet's is): a few of them painted at
// once cost little memory next to the whole sheet, and each is worth a
// thread's deflate stream.
constexpr double kBandPoints = 4;
constexpr unsigned kMaximumBandThreads = 6;
// What a caption draws keeps within this many points of its box.
constexpr double kCaptionInkReach = 2;

Rect grown(Rect rect, double by) {
  return Rect{{rect.minX() - by, rect.minY() - by},
              {rect.size.width + 2 * by, rect.size.height + 2 * by}};
}

bool meet(Rect a, Rect b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// `area` out to whole points (so what is painted there is the sheet's moved
// by whole pixels), cut to the sheet.
Rect wholePointsOf(const GallerySheetPlan& plan, Rect area) {
  const double left = std::max(0.0, std::floor(area.minX()));
  const double top = std::max(0.0, std::floor(area.minY()));
  return Rect{{left, top},
              {std::min(plan.size.width, std::ceil(area.maxX())) - left,
               std::min(plan.size.height, std::ceil(area.maxY())) - top}};
}

// The window over `area`, with the wallpaper under it.
GallerySheetWindow windowOver(const GallerySheetPlan& plan, Rect area, int scale) {
  const Rect whole = wholePointsOf(plan, area);
  auto pixels = std::make_unique<Canvas>(whole.size, scale);
  {
    const CanvasStateGuard placed(*pixels);
    pixels->translate(-whole.minX(), -whole.minY());
    paintWallpaper(*pixels, Rect{{0, 0}, plan.size});
  }
  return GallerySheetWindow{whole.origin, whole.size, static_cast<int>(whole.minX()) * scale,
                            static_cast<int>(whole.minY()) * scale, std::move(pixels)};
}

// The rows top...top + kBandPoints of the sheet painted onto `band` (a canvas
// that tall, as wide as the sheet, painted again for each band: the
// wallpaper covers what it held): the item windows' pixels over the
// wallpaper, then the caption windows' (or the captions), as the plain sheet
// paints them there.
void paintBand(Canvas& band, const GalleryContent& content, const GallerySheetPlan& plan,
               const std::vector<const GallerySheetWindow*>& items,
               const std::optional<std::vector<GallerySheetWindow>>& captions, int scale,
               double top) {
  const CanvasStateGuard placed(band);
  band.translate(0, -top);
  paintWallpaper(band, Rect{{0, 0}, plan.size});
  const int firstRow = static_cast<int>(top) * scale;
  for (const GallerySheetWindow* window : items)
    band.copyPixels(*window->pixels, window->x, window->y - firstRow, window->kept);
  if (captions) {
    for (const GallerySheetWindow& window : *captions) {
      if (window.origin.y < top + kBandPoints && window.origin.y + window.size.height > top)
        band.copyPixels(*window.pixels, window.x, window.y - firstRow);
    }
    return;
  }
  const Rect rows{{0, top}, {plan.size.width, kBandPoints}};
  for (const GallerySlot& slot : plan.slots) {
    if (meet(grown(slot.captionBox, kCaptionInkReach), rows))
      drawGalleryCaption(band, content, slot);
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

std::optional<std::vector<GallerySheetWindow>> galleryCaptionWindows(const GalleryContent& content,
                                                                     const GallerySheetPlan& plan,
                                                                     int scale) {
  std::vector<GallerySheetWindow> windows;
  for (const GallerySlot& slot : plan.slots) {
    const Rect area = grown(slot.captionBox, kCaptionInkReach);
    for (const GallerySlot& other : plan.slots) {
      if (meet(area, other.frame)) return std::nullopt;
    }
    GallerySheetWindow window = windowOver(plan, area, scale);
    const Rect covered{window.origin, window.size};
    {
      const CanvasStateGuard placed(*window.pixels);
      window.pixels->translate(-window.origin.x, -window.origin.y);
      for (const GallerySlot& drawn : plan.slots) {
        if (meet(grown(drawn.captionBox, kCaptionInkReach), covered))
          drawGalleryCaption(*window.pixels, content, drawn);
      }
    }
    windows.push_back(std::move(window));
  }
  return windows;
}

GallerySheetWindow paintGalleryItemWindow(const GallerySheetPlan& plan, const GallerySlot& slot,
                                          int scale,
                                          const std::function<void(Canvas&)>& paintItem) {
  static_assert(kGalleryItemReach <= Canvas::kMaterialReachPoints);
  GallerySheetWindow window =
      windowOver(plan, grown(slot.frame, Canvas::kMaterialReachPoints), scale);
  {
    const CanvasStateGuard placed(*window.pixels);
    window.pixels->translate(slot.frame.minX() - window.origin.x,
                             slot.frame.minY() - window.origin.y);
    paintItem(*window.pixels);
  }
  const Rect kept = wholePointsOf(plan, grown(slot.frame, kGalleryItemReach));
  window.kept = Canvas::PixelArea{static_cast<int>(kept.minX() - window.origin.x) * scale,
                                  static_cast<int>(kept.minY() - window.origin.y) * scale,
                                  static_cast<int>(kept.size.width) * scale,
                                  static_cast<int>(kept.size.height) * scale};
  return window;
}

void GallerySheetWindows::put(std::size_t slot, GallerySheetWindow window) {
  {
    const std::lock_guard lock(mutex_);
    windows_.at(slot) = std::move(window);
    ready_[slot] = true;
  }
  put_.notify_all();
}

void GallerySheetWindows::abandon(std::exception_ptr failure) {
  {
    const std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
  }
  put_.notify_all();
}

Data encodeGallerySheetInBands(const GalleryContent& content, const GallerySheetPlan& plan,
                               GallerySheetWindows& items,
                               const std::optional<std::vector<GallerySheetWindow>>& captions,
                               int scale) {
  const int width = static_cast<int>(std::ceil(plan.size.width * scale));
  const int height = static_cast<int>(std::ceil(plan.size.height * scale));
  const int bands = static_cast<int>(std::ceil(plan.size.height / kBandPoints));
  std::vector<imaging::PngBand> deflated(static_cast<std::size_t>(bands));
  // The bands each window reaches into, known from the plan before it is painted.
  std::vector<std::pair<int, int>> reach;
  for (const GallerySlot& slot : plan.slots) {
    const Rect kept = grown(slot.frame, kGalleryItemReach);
    reach.emplace_back(static_cast<int>(std::floor(std::max(0.0, kept.minY()) / kBandPoints)),
                       std::min(bands, static_cast<int>(std::ceil(kept.maxY() / kBandPoints))));
  }
  std::vector<int> bandsLeft(reach.size());
  for (std::size_t i = 0; i < reach.size(); ++i) bandsLeft[i] = reach[i].second - reach[i].first;
  std::vector<bool> taken(static_cast<std::size_t>(bands), false);
  int left = bands;
  // The first band not taken whose windows are all put, and those windows,
  // waiting for one; none when all are taken.
  const auto takeBand =
      [&](std::vector<const GallerySheetWindow*>& reaching) -> std::optional<int> {
    std::unique_lock lock(items.mutex_);
    for (;;) {
      if (items.failure_) std::rethrow_exception(items.failure_);
      if (left == 0) return std::nullopt;
      for (int b = 0; b < bands; ++b) {
        if (taken[static_cast<std::size_t>(b)]) continue;
        bool ready = true;
        for (std::size_t i = 0; ready && i < reach.size(); ++i)
          ready = b < reach[i].first || b >= reach[i].second || items.ready_[i];
        if (!ready) continue;
        taken[static_cast<std::size_t>(b)] = true;
        --left;
        reaching.clear();
        for (std::size_t i = 0; i < reach.size(); ++i) {
          if (b >= reach[i].first && b < reach[i].second) reaching.push_back(&items.windows_[i]);
        }
        return b;
      }
      items.put_.wait(lock);
    }
  };
  const auto work = [&] {
    // The band being deflated; its first row is not filtered, so it needs no row above.
    imaging::PngFrame band;
    int bandRow = 0;
    const imaging::PngRowFiller fillRow = [&](int y, std::uint8_t* rgba) {
      band.fillRow(y - bandRow, rgba);
    };
    imaging::PngBandDeflater deflater(width, fillRow);
    Canvas painted(Size{plan.size.width, kBandPoints}, scale);
    // The windows a band reaches into are put, and stay until it is painted.
    std::vector<const GallerySheetWindow*> reaching;
    while (const auto b = takeBand(reaching)) {
      const double top = *b * kBandPoints;
      paintBand(painted, content, plan, reaching, captions, scale, top);
      band = painted.pngFrame();
      bandRow = static_cast<int>(top) * scale;
      imaging::PngBand& out = deflated[static_cast<std::size_t>(*b)];
      out.firstRow = bandRow;
      out.endRow = std::min(height, static_cast<int>(top + kBandPoints) * scale);
      deflater.deflate(out, imaging::PngBandDeflater::FirstRow::unfiltered);
      const std::lock_guard lock(items.mutex_);
      for (std::size_t i = 0; i < reach.size(); ++i) {
        if (*b >= reach[i].first && *b < reach[i].second && --bandsLeft[i] == 0)
          items.windows_[i].pixels.reset();
      }
    }
  };
  runOnThreads(std::min<unsigned>(static_cast<unsigned>(bands),
                                  std::min(usableProcessorCount(), kMaximumBandThreads)),
               [&] {
                 try {
                   work();
                 } catch (...) {
                   items.abandon(std::current_exception());
                   throw;
                 }
               });
  return imaging::joinPngBands(width, height, deflated);
}

}  // namespace platform
