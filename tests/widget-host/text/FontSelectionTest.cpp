#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "widget-host/text/FontChoices.h"
#include "widget-host/text/FontTable.h"
#include "widget-host/text/PangoTextMeasurer.h"
#include "widget-host/text/SymbolTable.h"

namespace platform {
namespace {

// One shaped layout, as far as the pixels depend on it: its lines and box,
// and each run's font face, glyphs and their places.
std::string shapedForm(PangoLayout* layout) {
  const TextLayout measured = shapedTextLayout(layout);
  std::string form;
  for (const TextLayoutLine& line : measured.lines) {
    form += line.text + "|" + std::to_string(line.frame.origin.x) + "," +
            std::to_string(line.frame.origin.y) + "," + std::to_string(line.frame.size.width) +
            "," + std::to_string(line.frame.size.height) + "," + std::to_string(line.baseline) +
            "\n";
  }
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (run == nullptr) continue;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font));
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(pattern, FC_FILE, 0, &file);
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    form += std::string(reinterpret_cast<const char*>(file)) + "#" + std::to_string(index) + ":";
    for (int g = 0; g < run->glyphs->num_glyphs; ++g) {
      const PangoGlyphInfo& glyph = run->glyphs->glyphs[g];
      form += std::to_string(glyph.glyph) + "@" + std::to_string(glyph.geometry.width) + "/" +
              std::to_string(glyph.geometry.x_offset) + "/" +
              std::to_string(glyph.geometry.y_offset) + " ";
    }
    form += "\n";
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return form;
}

struct Engine {
  explicit Engine(PangoFontMap* map, double scale) : context(pango_font_map_create_context(map)) {
    configureTextContext(context);
    PangoMatrix matrix = PANGO_MATRIX_INIT;
    pango_matrix_scale(&matrix, scale, scale);
    pango_context_set_matrix(context, &matrix);
    layout = pango_layout_new(context);
  }
  ~Engine() {
    g_object_unref(layout);
    g_object_unref(context);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  PangoContext* context;
  PangoLayout* layout;
};

const std::vector<std::string>& texts() {
  static const std::vector<std::string> list{
      "Midnight Currents (Extended Version)",
      "Café Señora — Ånd Über „Drift“ · 3:07",
      "Μουσική Νύχτα, Музыка Ночь",
      "夜明けのうた 東京ネオン 星空",
      "음악 밤하늘 서울",
      "我们的音乐 夜晚的星星",
      "مرحبا بالعالم موسيقى الليل",
      "שלום עולם מוזיקה לילה",
      "เพลงกลางคืน ดวงดาว",
      "संगीत रात तारा",
      "সঙ্গীত রাত",
      "இசை இரவு",
      "ሙዚቃ ሌሊት",
      "🎧🎶 🌙🔥😀 👩‍🎤 🇯🇵 #️⃣ ❤️",
      "★ ♫ ☀ ✓ ⌘ ∞ € ₹ ™ ↗ ⚡ ♥",
      "The Quiet Meridian feat. 東京 and مرحبا 🎶 שלום ดวงดาว संगीत",
      "Tabs\tand\nlines\u2028and\u00a0blanks\u200d",
      // No font has these: each is drawn as a box with its code.
      "unassigned \u0378 private \ue000 \U0010fffd and \U000e01ef",
      "𝄞 𐍈 𓀀 ꙮ",
  };
  return list;
}

// The thread's default font map is the fast path (it is given only the fonts
// the texts need); a font map of its own keeps every installed font.
TEST(FontSelectionTest, TextsOfEveryScriptAreShapedAsWithEveryFontInstalled) {
  PangoFontMap* whole = pango_cairo_font_map_new();
  for (const double scale : {1.0, 3.0}) {
    Engine fast(pango_cairo_font_map_get_default(), scale);
    Engine plain(whole, scale);
    for (const std::string& text : texts()) {
      // 109 pixels is the fixed size of the emoji font, which sorts differently there.
      for (const Font& font :
           {Font::body(), Font::caption2(), Font::headline().weight(Font::Weight::bold),
            Font::system(109).weight(Font::Weight::medium),
            Font::system(109.0 / 3).weight(Font::Weight::semibold)}) {
        for (const bool italic : {false, true}) {
          for (const std::optional<double> width :
               {std::optional<double>(), std::optional<double>(60)}) {
            const TextParagraph paragraph{.text = text,
                                          .font = font,
                                          .italic = italic,
                                          .wrapWidth = width,
                                          .maxLines = width ? std::optional<int>(2) : std::nullopt};
            shapeParagraph(fast.layout, paragraph);
            shapeParagraph(plain.layout, paragraph);
            EXPECT_EQ(shapedForm(fast.layout), shapedForm(plain.layout))
                << text << " at " << pointSize(font) << " points, scale " << scale
                << (italic ? ", italic" : "") << (width ? ", wrapped" : "");
          }
        }
      }
    }
    for (const char* name :
         {"play.fill", "pause.fill", "forward.fill", "music.note", "heart.fill"}) {
      const SymbolGlyph glyph = SymbolTable::lookup(name).value_or(SymbolTable::placeholder());
      const PangoRectangle fastInk = symbolInkExtents(fast.layout, glyph.utf8(), 100);
      const PangoRectangle plainInk = symbolInkExtents(plain.layout, glyph.utf8(), 100);
      EXPECT_EQ(shapedForm(fast.layout), shapedForm(plain.layout)) << name;
      EXPECT_EQ(fastInk.width, plainInk.width) << name;
      EXPECT_EQ(fastInk.height, plainInk.height) << name;
    }
  }
  g_object_unref(whole);
}

// Each thread has its own default font map; one that starts late meets the
// configuration the others made, and must still draw what it needs.
TEST(FontSelectionTest, AnotherThreadShapesItsOwnScriptsAlike) {
  std::vector<std::string> fast;
  std::thread([&] {
    Engine engine(pango_cairo_font_map_get_default(), 1);
    for (auto text = texts().rbegin(); text != texts().rend(); ++text) {
      shapeParagraph(engine.layout, TextParagraph{.text = *text, .font = Font::title()});
      fast.push_back(shapedForm(engine.layout));
    }
  }).join();
  PangoFontMap* whole = pango_cairo_font_map_new();
  {
    Engine plain(whole, 1);
    std::size_t i = 0;
    for (auto text = texts().rbegin(); text != texts().rend(); ++text, ++i) {
      shapeParagraph(plain.layout, TextParagraph{.text = *text, .font = Font::title()});
      EXPECT_EQ(fast[i], shapedForm(plain.layout)) << *text;
    }
  }
  g_object_unref(whole);
}

// The cached choices of fonts as this process finds them (the build's own
// cache in a test run, or the one the next test hands it) draw as the plain
// path: in the locale's language, and in languages that order the fallback
// fonts otherwise.
TEST(FontSelectionTest, ShapesAsThePlainPathWithTheCacheItFinds) {
  PangoFontMap* whole = pango_cairo_font_map_new();
  for (const char* language : {static_cast<const char*>(nullptr), "ja", "ar"}) {
    for (const double scale : {1.0, 3.0}) {
      Engine fast(pango_cairo_font_map_get_default(), scale);
      Engine plain(whole, scale);
      if (language != nullptr) {
        for (const Engine* engine : {&fast, &plain}) {
          pango_context_set_language(engine->context, pango_language_from_string(language));
          pango_layout_context_changed(engine->layout);
        }
      }
      for (const std::string& text : texts()) {
        for (const Font& font : {Font::body(), Font::headline().weight(Font::Weight::bold),
                                 Font::system(109).weight(Font::Weight::medium)}) {
          for (const bool italic : {false, true}) {
            if (italic && language != nullptr) continue;
            const TextParagraph paragraph{.text = text, .font = font, .italic = italic};
            shapeParagraph(fast.layout, paragraph);
            shapeParagraph(plain.layout, paragraph);
            EXPECT_EQ(shapedForm(fast.layout), shapedForm(plain.layout))
                << text << " at " << pointSize(font) << " points, scale " << scale
                << (italic ? ", italic" : "") << ", language "
                << (language != nullptr ? language : "of the locale");
          }
        }
      }
    }
  }
  g_object_unref(whole);
}

// Runs one of the tests above in a new process with the cache in `cache`.
testsupport::CommandResult inNewProcess(const std::filesystem::path& cache, const char* test) {
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  return testsupport::runCommand(
      {"/proc/self/exe", std::string("--gtest_filter=FontSelectionTest.") + test},
      std::chrono::seconds(120));
}

// True when a new process draws alike with the cache in `cache`.
bool newProcessShapesAsThePlainPath(const std::filesystem::path& cache,
                                    const char* test = "ShapesAsThePlainPathWithTheCacheItFinds") {
  const auto result = inNewProcess(cache, test);
  if (result.status != 0) ADD_FAILURE() << result.output;
  return result.status == 0;
}

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replaceFile(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// The cache's faces shifted by one: choices that would draw with the wrong fonts.
std::string withFacesShifted(const std::string& cached) {
  const std::regex face("\\nface ([0-9]+:[^ ]+) ");
  std::vector<std::pair<std::string::const_iterator, std::string::const_iterator>> files;
  for (auto at = std::sregex_iterator(cached.begin(), cached.end(), face);
       at != std::sregex_iterator(); ++at)
    files.emplace_back((*at)[1].first, (*at)[1].second);
  std::string shifted;
  auto from = cached.begin();
  for (std::size_t i = 0; i < files.size(); ++i) {
    shifted.append(from, files[i].first);
    const auto& next = files[(i + 1) % files.size()];
    shifted.append(next.first, next.second);
    from = files[i].second;
  }
  shifted.append(from, cached.end());
  return shifted;
}

// A new process draws the same with no cache, with the one it left, and with
// one that is stale, cut short or names a font file that is gone (each made
// to draw wrongly if it were trusted); only a cache that holds is read.
TEST(FontSelectionTest, ANewProcessDrawsAsThePlainPathWithAnyCache) {
  const std::filesystem::path cache =
      std::filesystem::path(testsupport::binaryDirectory()) / "font-selection-cache-test";
  std::filesystem::remove_all(cache);
  std::filesystem::create_directories(cache);
  const std::filesystem::path file = cache / "melodrift-fonts" / "choices";

  // Cold, then partly warm: the first process met other descriptions than the second.
  ASSERT_TRUE(newProcessShapesAsThePlainPath(cache, "AnotherThreadShapesItsOwnScriptsAlike"))
      << "cold";
  const std::string first = contentsOf(file);
  ASSERT_NE(first.find("\nchain "), std::string::npos) << first;
  ASSERT_TRUE(newProcessShapesAsThePlainPath(cache)) << "partly warm";
  const std::string made = contentsOf(file);
  EXPECT_NE(made, first) << "what a process adds is kept";
  ASSERT_TRUE(newProcessShapesAsThePlainPath(cache)) << "warm";
  EXPECT_EQ(contentsOf(file), made) << "a cache that holds is read, not made again";

  const std::string wrong = withFacesShifted(made);
  ASSERT_NE(wrong, made);
  // Trusted, the wrong faces draw wrongly: the cache is read.
  replaceFile(file, wrong);
  EXPECT_NE(inNewProcess(cache, "ShapesAsThePlainPathWithTheCacheItFinds").status, 0);

  // The first stamp of a present file, dated a second later.
  std::string stale = wrong;
  const std::size_t present = stale.find(" 1 ", stale.find("\nstamp "));
  ASSERT_NE(present, std::string::npos);
  const std::size_t seconds = present + 3;
  const std::size_t end = stale.find(' ', seconds);
  stale.replace(seconds, end - seconds,
                std::to_string(std::stoll(stale.substr(seconds, end - seconds)) + 1));
  const struct {
    const char* name;
    std::string cached;
  } unusable[] = {
      {"stale", stale},
      {"cut short", wrong.substr(0, wrong.size() - 4)},
      {"naming a font file that is gone",
       std::regex_replace(wrong, std::regex("\nface [0-9]+:[^ ]+ "), "\nface 12:/nonexistent ",
                          std::regex_constants::format_first_only)},
  };
  for (const auto& [name, cached] : unusable) {
    ASSERT_NE(cached, wrong) << name;
    replaceFile(file, cached);
    EXPECT_TRUE(newProcessShapesAsThePlainPath(cache)) << name;
    const std::string remade = contentsOf(file);
    EXPECT_NE(remade, cached) << name << ": made again";
    EXPECT_TRUE(decodeFontChoices(remade)) << name << ": made again";
  }
  std::filesystem::remove_all(cache);
}

}  // namespace
}  // namespace platform
