// What the widget host spends on a tree the extension sent: laying it out,
// painting it at a phone's scale, the whole gallery sheet, a second of the
// live home screen, and hit testing.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/SampleGallery.h"
#include "platform/foundation/Clock.h"
#include "platform/imaging/PngFrameWriter.h"
#include "widget-host/layout/HitTest.h"
#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/GallerySheet.h"
#include "widget-host/paint/Renderer.h"
#include "widget-host/paint/WidgetPicture.h"
#include "widget-host/paint/WidgetRenderTree.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace {

using benchsample::kFamilies;
using platform::WidgetFamily;

// A phone's screen scale, as `widget-host render` uses by default.
constexpr int kScale = 3;

using benchsample::hostTree;

WidgetFamily familyOf(const benchmark::State& state) {
  return kFamilies.at(static_cast<std::size_t>(state.range(0)));
}

// One measurer for every layout (it keeps what it measured), or a new one each time.
enum class Measurer { kept, newEachTime };

// Lays out the family of the state's first argument from `entry`, once an iteration.
void layOut(benchmark::State& state, const melodrift::NowPlayingWidgetEntry& entry,
            Measurer measurer = Measurer::kept) {
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = familyOf(state);
  const auto tree = hostTree(entry, family);
  const auto& geometry = platform::DeviceGeometry::standard().family(family);
  std::optional<platform::PangoTextMeasurer> measuring;
  for (auto _ : state) {
    if (!measuring || measurer == Measurer::newEachTime) measuring.emplace();
    benchmark::DoNotOptimize(
        platform::LayoutEngine(*measuring).layoutWidget(tree, family, geometry));
  }
  state.SetLabel(std::string(platform::toString(family)));
}

void BM_Layout(benchmark::State& state) { layOut(state, benchsample::sampleEntry()); }

// Painting only: the layout is made once, the canvas afresh each time.
void BM_Paint(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = familyOf(state);
  const auto tree = hostTree(entry, family);
  const auto& geometry = platform::DeviceGeometry::standard().family(family);
  const platform::PangoTextMeasurer measurer;
  const auto laidOut = platform::LayoutEngine(measurer).layoutWidget(tree, family, geometry);
  const platform::Renderer renderer;
  for (auto _ : state) {
    platform::Canvas canvas(platform::Size{geometry.widthPoints, geometry.heightPoints}, kScale);
    renderer.paint(laidOut, geometry, entry.date(), canvas);
    benchmark::DoNotOptimize(&canvas);
  }
  state.SetLabel(std::string(platform::toString(family)));
}

// Painting a render tree: laid out once with its bitmaps prepared, as every
// picture after the first of an entry, family and device is painted.
void BM_PaintRenderTree(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = familyOf(state);
  const platform::WidgetRenderTree tree(family, hostTree(entry, family));
  for (auto _ : state) {
    platform::Canvas canvas(
        platform::Size{tree.geometry().widthPoints, tree.geometry().heightPoints}, kScale);
    tree.paint(entry.date(), canvas);
    benchmark::DoNotOptimize(&canvas);
  }
  state.SetLabel(std::string(platform::toString(family)));
}

// `widget-host render`: layout, painting and PNG encoding.
void BM_RenderWidgetPNG(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = familyOf(state);
  const auto tree = hostTree(entry, family);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto png = platform::renderWidgetPNG(tree, family, kScale, entry.date());
    bytes = png.size();
    benchmark::DoNotOptimize(png);
  }
  state.SetLabel(std::string(platform::toString(family)) + ", " + std::to_string(bytes / 1024) +
                 " KiB PNG");
}

// `widget-host gallery` in a process that keeps its trees: the six families,
// laid out once, and the three controls painted on one sheet and written as PNG.
void BM_RenderGalleryPNG(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const platform::GalleryContent content = benchsample::galleryContent(entry);
  std::size_t bytes = 0;
  // Kept across sheets, as a long-lived process keeps it.
  platform::CanvasCache wallpaper;
  for (auto _ : state) {
    const auto png = platform::renderGalleryPNG(content, kScale, entry.date(), wallpaper);
    bytes = png.size();
    benchmark::DoNotOptimize(png);
  }
  state.SetLabel(std::to_string(bytes / 1024) + " KiB PNG");
}
BENCHMARK(BM_RenderGalleryPNG)->Unit(benchmark::kMillisecond);

// A second of a playing track on the live home screen, as `widget-host serve`
// draws it for the medium, large and rectangular widgets: the bar has moved
// and its label changed, so the family is painted again and written as PNG,
// whole (second argument 0) or by the picture slot's writer, which deflates
// only the bands of rows that changed since the second before (1).
void BM_LiveSecond(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = familyOf(state);
  const bool keepsBands = state.range(1) != 0;
  const platform::WidgetRenderTree tree(family, hostTree(entry, family));
  platform::imaging::PngFrameWriter writer;
  const auto draw = [&](platform::Date moment) {
    return keepsBands ? tree.renderPNG(kScale, moment, platform::Backdrop::transparent, writer)
                      : tree.renderPNG(kScale, moment, platform::Backdrop::transparent);
  };
  // The slot's first picture, drawn when the page opened.
  benchmark::DoNotOptimize(draw(entry.date()));
  int second = 0;
  std::size_t bytes = 0;
  std::int64_t bands = 0;
  std::int64_t deflatedBands = 0;
  for (auto _ : state) {
    // Two minutes of the track, over and over.
    const auto png = draw(entry.date().addingTimeInterval(1 + second++ % 120));
    bytes = png.size();
    bands += writer.lastWork().bands;
    deflatedBands += writer.lastWork().deflatedBands;
    benchmark::DoNotOptimize(png);
  }
  std::string label =
      std::string(platform::toString(family)) + ", " + std::to_string(bytes / 1024) + " KiB PNG";
  if (keepsBands && bands > 0) {
    label += ", " + std::to_string(100 * deflatedBands / bands) + " % of the bands deflated";
  }
  state.SetLabel(label);
}
BENCHMARK(BM_LiveSecond)
    ->ArgNames({"family", "keepsBands"})
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    // A large picture written whole is deflated on several threads: all of them count.
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// One tap: a 16×16 grid of points over the large widget (buttons, queue, link).
void BM_HitTest(benchmark::State& state) {
  const auto entry = benchsample::sampleEntry();
  const platform::ScopedFixedClock clock(entry.date());
  const auto family = WidgetFamily::systemLarge;
  const auto& geometry = platform::DeviceGeometry::standard().family(family);
  const platform::PangoTextMeasurer measurer;
  const auto laidOut =
      platform::LayoutEngine(measurer).layoutWidget(hostTree(entry, family), family, geometry);
  constexpr int kSteps = 16;
  std::vector<platform::Point> points;
  for (int i = 0; i < kSteps; ++i) {
    for (int j = 0; j < kSteps; ++j) {
      points.push_back(
          {geometry.widthPoints * (i + 0.5) / kSteps, geometry.heightPoints * (j + 0.5) / kSteps});
    }
  }
  std::size_t buttons = 0;
  for (auto _ : state) {
    buttons = 0;
    for (const auto point : points) {
      const auto hit = platform::hitTest(laidOut, point);
      if (hit && hit->kind == platform::HitTestResult::Kind::intent) ++buttons;
      benchmark::DoNotOptimize(hit);
    }
  }
  if (buttons == 0) state.SkipWithError("no point reached a button");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
  state.SetLabel(std::to_string(buttons) + " of " + std::to_string(points.size()) +
                 " points on a button");
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

// Laying out a title of 24 bytes and of 1 MB: the small view shows two lines
// of it, the large view one.
void BM_LayoutTitle(benchmark::State& state) {
  layOut(state, benchsample::sampleEntryWith(3, static_cast<std::size_t>(state.range(1))));
}
BENCHMARK(BM_LayoutTitle)
    ->ArgNames({"family", "titleBytes"})
    ->ArgsProduct({{0, 2}, {24, 1 << 20}})
    ->Unit(benchmark::kMicrosecond);

// The same with a new measurer each time: the first layout of an entry, when
// none of its texts has been measured yet.
void BM_LayoutTitleFirstTime(benchmark::State& state) {
  layOut(state, benchsample::sampleEntryWith(3, static_cast<std::size_t>(state.range(1))),
         Measurer::newEachTime);
}
BENCHMARK(BM_LayoutTitleFirstTime)
    ->ArgNames({"family", "titleBytes"})
    ->ArgsProduct({{0, 2}, {24, 1 << 20}})
    ->Unit(benchmark::kMicrosecond);

// Arguments are indexes into kFamilies: small, medium, large, circular, rectangular, inline.
void families(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("family")
      ->DenseRange(0, static_cast<int>(kFamilies.size()) - 1)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_Layout)->Apply(families);
BENCHMARK(BM_Paint)->Apply(families);
BENCHMARK(BM_PaintRenderTree)->Apply(families);
BENCHMARK(BM_RenderWidgetPNG)->Apply(families);
