// Whether shaping a long cut paragraph from a prefix that holds what shows
// (setVisiblePrefix) earns its place beside shaping the plain cut whole: the
// text as a layout box keeps it (boundedText: 4 KiB a line of its limit), in
// one and two lines of a small widget's width, in scripts of both directions.
// The reference is the plain cut shaped whole, in the same run.
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <string>
#include <string_view>

#include "widget-host/text/PangoTextMeasurer.h"
#include "widget-host/text/TextBound.h"

namespace {

using platform::CutTextShaping;

constexpr std::string_view kScripts[] = {"Lanterns Over Tidewater ", "夜明けの東京ネオン、",
                                         "مرحبا بالموسيقى ", "Tide שלום 2024 "};
constexpr const char* kScriptNames[] = {"latin", "japanese", "arabic", "mixed"};

void BM_ShapeCutParagraph(benchmark::State& state) {
  const auto shaping =
      state.range(0) == 0 ? CutTextShaping::fromVisiblePrefix : CutTextShaping::whole;
  const auto script = static_cast<std::size_t>(state.range(1));
  const int lines = static_cast<int>(state.range(2));
  std::string text;
  while (text.size() < (std::size_t{1} << 20)) text += kScripts[script];
  platform::TextParagraph paragraph;
  paragraph.text = std::string(platform::boundedText(text, lines));
  paragraph.font = platform::Font::subheadline();
  paragraph.wrapWidth = 126;
  paragraph.maxLines = lines;

  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  platform::configureTextContext(context);
  for (auto _ : state) {
    PangoLayout* layout = pango_layout_new(context);
    platform::shapeParagraph(layout, paragraph, shaping);
    benchmark::DoNotOptimize(platform::shapedTextLayout(layout));
    g_object_unref(layout);
  }
  g_object_unref(context);
  state.SetLabel(std::string(state.range(0) == 0 ? "from the visible prefix" : "plain cut, whole") +
                 ", " + kScriptNames[script] + ", " + std::to_string(paragraph.text.size()) +
                 " bytes shaped at most");
}
BENCHMARK(BM_ShapeCutParagraph)
    ->ArgNames({"whole", "script", "lines"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
