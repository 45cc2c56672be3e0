/*
 * Checks symbol names against the icon names and code points they map to, then shapes the glyphs
 * with Pango to see that a font can draw them. The static lookup yields an optional and reports
 * nothing, while a table instance falls back to the placeholder and passes the missing name to its
 * callback.
 */
#include "widget-host/text/SymbolTable.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "widget-host/text/FontTable.h"

namespace platform {
namespace {

constexpr const char* kWidgetSymbols[] = {
    "music.note",        "waveform",     "play.fill",     "pause.fill", "play.circle.fill",
    "pause.circle.fill", "forward.fill", "backward.fill", "shuffle",    "star",
    "star.fill",         "list.bullet",  "playpause.fill"};

TEST(SymbolTableTest, MapsTheWidgetsSymbolsToTheirIcons) {
  struct Row {
    const char* name;
    const char* icon;
    char32_t codepoint;
  };
  for (const Row& row :
       {Row{"music.note", "music_note", 0xe405}, Row{"waveform", "graphic_eq", 0xe1b8},
        Row{"pause.circle.fill", "pause_circle_filled", 0xe035}, Row{"star", "star_border", 0xe83a},
        Row{"star.fill", "star", 0xe838}, Row{"list.bullet", "format_list_bulleted", 0xe241}}) {
    SCOPED_TRACE(row.name);
    const auto glyph = SymbolTable::lookup(row.name);
    // Stops the test here on an unknown name, since the lines below dereference the optional.
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->iconName, row.icon);
    EXPECT_EQ(glyph->codepoints, std::u32string(1, row.codepoint));
  }
  // U+E405 lies in the three-byte UTF-8 range: its bits split as 1110, 010000 and 000101, giving
  // EE 90 85.
  EXPECT_EQ(SymbolTable::lookup("music.note")->utf8(), "\xEE\x90\x85");
}

TEST(SymbolTableTest, EveryGlyphExistsInTheSymbolFont) {
  PangoFontMap* fontMap = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fontMap);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_from_string(kSymbolFontFamily);
  pango_layout_set_font_description(layout, description);
  std::vector<std::string> glyphs;
  for (const char* name : kWidgetSymbols)
    glyphs.push_back(SymbolTable::lookup(name).value().utf8());
  // The placeholder is what a missing name draws, so it needs a glyph as well.
  glyphs.push_back(SymbolTable::placeholder().utf8());
  for (const std::string& glyph : glyphs) {
    SCOPED_TRACE(glyph);
    pango_layout_set_text(layout, glyph.c_str(), -1);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
  }
  pango_font_description_free(description);
  g_object_unref(layout);
  // The font map is not released: Pango owns the default one.
  g_object_unref(context);
}

TEST(SymbolTableTest, AMissingNameGivesThePlaceholderAndIsReportedOncePerName) {
  std::vector<std::string> reports;
  SymbolTable table([&reports](std::string_view name) { reports.emplace_back(name); });
  EXPECT_EQ(table.glyphFor("heart.fill"), SymbolTable::placeholder());
  EXPECT_EQ(table.glyphFor("heart.fill"), SymbolTable::placeholder());
  EXPECT_EQ(table.glyphFor("bolt"), SymbolTable::placeholder());
  EXPECT_EQ(table.glyphFor("shuffle"), SymbolTable::lookup("shuffle"));
  // The second "heart.fill" adds no entry, and "shuffle" is found, so two names remain in the
  // order first missed.
  EXPECT_EQ(reports, (std::vector<std::string>{"heart.fill", "bolt"}));
}

}  // namespace
}  // namespace platform
