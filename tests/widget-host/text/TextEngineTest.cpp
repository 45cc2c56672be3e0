#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "widget-host/paint/Canvas.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

// Words of six scripts, and emoji; the strings below are made from them.
struct Script {
  const char* name;
  std::vector<std::string> words;
  const char* expectedFamily;  // the font of the fallback chain that draws it
};

const std::vector<Script>& scripts() {
  static const std::vector<Script> list{
      {"Latin", {"The", "Lanterns", "Midnight", "Café", "Señora", "Ånd", "Über", "Drift"}, "Inter"},
      {"Greek", {"Μουσική", "Νύχτα", "Αστέρι", "Θάλασσα", "Φως"}, "Inter"},
      {"Cyrillic", {"Музыка", "Ночь", "Звезда", "Дорога", "Лето"}, "Inter"},
      {"Arabic", {"مرحبا", "بالعالم", "موسيقى", "الليل", "نجمة"}, "Noto Sans Arabic"},
      {"Hebrew", {"שלום", "עולם", "מוזיקה", "לילה", "כוכב"}, "Noto Sans Hebrew"},
      {"Japanese", {"夜明け", "の", "うた", "東京", "ネオン", "星空"}, "Noto Sans CJK JP"},
  };
  return list;
}

const std::vector<std::string> kEmoji{"🎧", "🎶", "🌙", "🔥", "😀"};

// Whether two paragraphs draw the same pixels at the phone's scale.
bool drawnAlike(const TextParagraph& first, const TextParagraph& second) {
  Canvas firstCanvas(Size{160, 50}, 3);
  Canvas secondCanvas(Size{160, 50}, 3);
  firstCanvas.drawText(first, Point{5, 5}, RGBAColor{1, 1, 1, 1});
  secondCanvas.drawText(second, Point{5, 5}, RGBAColor{1, 1, 1, 1});
  return firstCanvas.encodePNG() == secondCanvas.encodePNG();
}

struct PangoFixture {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout;
  PangoFixture() {
    configureTextContext(context);
    layout = pango_layout_new(context);
  }
  ~PangoFixture() {
    g_object_unref(layout);
    g_object_unref(context);
  }
  // The family and weight of the font that draws the first run of a shaped text.
  std::pair<std::string, int> firstRunFont(const TextParagraph& paragraph) {
    shapeParagraph(layout, paragraph);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (line == nullptr || line->runs == nullptr) return {"", 0};
    PangoFontDescription* description =
        pango_font_describe(static_cast<PangoGlyphItem*>(line->runs->data)->item->analysis.font);
    std::pair<std::string, int> result{pango_font_description_get_family(description),
                                       pango_font_description_get_weight(description)};
    pango_font_description_free(description);
    return result;
  }
};

// 200 strings: for each, a script, one to five of its words (an emoji now and
// then), and a font; fixed seed.
std::vector<TextParagraph> sampleParagraphs() {
  std::mt19937 random(14);
  const Font fonts[] = {Font::caption2(),
                        Font::caption().weight(Font::Weight::semibold),
                        Font::subheadline(),
                        Font::headline(),
                        Font::title3().weight(Font::Weight::bold),
                        Font::system(9).weight(Font::Weight::bold)};
  std::vector<TextParagraph> paragraphs;
  for (int i = 0; i < 200; ++i) {
    const Script& script = scripts()[static_cast<std::size_t>(i) % scripts().size()];
    std::string text;
    const int words = 1 + static_cast<int>(random() % 5);
    for (int w = 0; w < words; ++w) {
      if (w > 0) text += ' ';
      text += script.words[random() % script.words.size()];
    }
    if (random() % 4 == 0) text += " " + kEmoji[random() % kEmoji.size()];
    paragraphs.push_back(
        TextParagraph{.text = text, .font = fonts[random() % 6], .italic = random() % 5 == 0});
  }
  return paragraphs;
}

TEST(TextEngineTest, EachScriptIsDrawnByItsFontOfTheChainWithoutMissingGlyphs) {
  PangoFixture pango;
  for (const Script& script : scripts()) {
    SCOPED_TRACE(script.name);
    std::string text;
    for (const auto& word : script.words) text += word + " ";
    EXPECT_EQ(pango.firstRunFont(TextParagraph{.text = text, .font = Font::body()}).first,
              script.expectedFamily);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(pango.layout), 0);
  }
  for (const std::string& emoji : kEmoji) {
    SCOPED_TRACE(emoji);
    EXPECT_EQ(pango.firstRunFont(TextParagraph{.text = emoji, .font = Font::body()}).first,
              "Noto Color Emoji");
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(pango.layout), 0);
  }
  // Digits stay in the text font, beside an emoji.
  EXPECT_EQ(pango.firstRunFont(TextParagraph{.text = "0:40 🎧", .font = Font::caption2()}).first,
            "Inter");
  // The weight of a text style reaches the font: headline is semibold.
  EXPECT_EQ(pango.firstRunFont(TextParagraph{.text = "Melodrift", .font = Font::headline()}),
            (std::pair<std::string, int>{"Inter", PANGO_WEIGHT_SEMIBOLD}));
}

TEST(TextEngineTest, WhatIsMeasuredIsWhatIsDrawnAtEveryScale) {
  const PangoTextMeasurer measurer;
  const std::vector<TextParagraph> paragraphs = sampleParagraphs();
  for (int scale : {1, 2, 3}) {
    Canvas canvas(Size{600, 80}, scale);
    double worst = 0;
    for (const TextParagraph& paragraph : paragraphs) {
      SCOPED_TRACE(paragraph.text);
      const TextLayout measured = measurer.layout(paragraph);
      const Size drawn = canvas.drawText(paragraph, Point{0, 0}, RGBAColor{1, 1, 1, 1});
      worst = std::max({worst, std::abs(drawn.width - measured.size.width),
                        std::abs(drawn.height - measured.size.height)});
      // Wrapped into two lines at half its width, it still agrees.
      TextParagraph wrapped = paragraph;
      wrapped.wrapWidth = measured.size.width / 2;
      wrapped.maxLines = 2;
      const Size drawnWrapped = canvas.drawText(wrapped, Point{0, 0}, RGBAColor{1, 1, 1, 1});
      worst = std::max(worst, std::abs(drawnWrapped.width - measurer.layout(wrapped).size.width));
    }
    SCOPED_TRACE(scale);
    EXPECT_LT(worst, 0.1);
  }
}

TEST(TextEngineTest, AParagraphTakesItsBaseDirectionFromItsText) {
  // Latin words, an Arabic one and "World", wrapped before the Arabic word: the
  // second line belongs to a left-to-right paragraph, so it reads "بالعالم World"
  // with the Arabic word at its left.
  const PangoTextMeasurer measurer;
  const std::string arabic = "بالعالم";
  auto width = [&measurer](const std::string& text) {
    return measurer.layout(TextParagraph{.text = text}).size.width;
  };
  TextParagraph paragraph{
      .text = "Good evening " + arabic + " World",
      .wrapWidth = std::max(width("Good evening"), width(arabic + " World")) + 1};
  const TextLayout layout = measurer.layout(paragraph);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[1].text, arabic + " World");

  PangoFixture pango;
  shapeParagraph(pango.layout, paragraph);
  PangoRectangle arabicAt, worldAt;
  // The position of a right-to-left character is its right edge.
  pango_layout_index_to_pos(pango.layout, static_cast<int>(paragraph.text.find(arabic)), &arabicAt);
  pango_layout_index_to_pos(pango.layout, static_cast<int>(paragraph.text.find("World")), &worldAt);
  EXPECT_LT(arabicAt.x, worldAt.x);

  // A paragraph that starts in Arabic runs right to left: its Latin word comes
  // first in reading order, at the right of the Arabic one that follows.
  const std::string rightToLeft = "مرحبا World " + arabic;
  shapeParagraph(pango.layout, TextParagraph{.text = rightToLeft});
  pango_layout_index_to_pos(pango.layout, static_cast<int>(rightToLeft.find(arabic)), &arabicAt);
  pango_layout_index_to_pos(pango.layout, static_cast<int>(rightToLeft.find("World")), &worldAt);
  EXPECT_GT(worldAt.x, arabicAt.x);
}

TEST(TextEngineTest, LinesAlignToTheLeadingEdgeOfTheLayoutDirection) {
  // Two lines of unequal width: the shorter one sits at the left left to right
  // and at the right right to left, whichever way its own characters run.
  const PangoTextMeasurer measurer;
  for (const char* text : {"Glass Harbour Nights", "مرحبا بالعالم الليل"}) {
    for (LayoutDirection direction : {LayoutDirection::leftToRight, LayoutDirection::rightToLeft}) {
      SCOPED_TRACE(std::string(text) +
                   (direction == LayoutDirection::rightToLeft ? " RTL" : " LTR"));
      TextParagraph paragraph{.text = text, .layoutDirection = direction};
      paragraph.wrapWidth = measurer.layout(paragraph).size.width * 0.7;
      const TextLayout layout = measurer.layout(paragraph);
      ASSERT_EQ(layout.lines.size(), 2u);
      const Rect& shorter = layout.lines[0].frame.size.width < layout.lines[1].frame.size.width
                                ? layout.lines[0].frame
                                : layout.lines[1].frame;
      if (direction == LayoutDirection::leftToRight) {
        EXPECT_NEAR(shorter.minX(), 0, 0.01);
      } else {
        EXPECT_NEAR(shorter.maxX(), layout.size.width, 0.01);
      }
      // Drawn where measured: the ink of the shorter line starts on its side. Its middle only:
      // a fallback font's ink may pass its line's edges into the next.
      Canvas canvas(Size{layout.size.width + 20, layout.size.height + 4}, 2);
      canvas.drawText(paragraph, Point{10, 2}, RGBAColor{1, 1, 1, 1});
      int first = -1, last = -1;
      const double inset = shorter.size.height * 0.3;
      for (int x = 0; x < canvas.pixelWidth(); ++x) {
        for (int y = static_cast<int>((2 + shorter.minY() + inset) * 2);
             y < static_cast<int>((2 + shorter.maxY() - inset) * 2); ++y) {
          if (canvas.pixel(x, y)[3] > 100) {
            if (first < 0) first = x;
            last = x;
          }
        }
      }
      ASSERT_GE(first, 0);
      EXPECT_NEAR(first / 2.0, 10 + shorter.minX(), 2);
      EXPECT_NEAR(last / 2.0, 10 + shorter.maxX(), 2);
    }
  }
}

TEST(TextEngineTest, LinesAreCutWithAnEllipsisAtTheLineLimit) {
  const PangoTextMeasurer measurer;
  struct Row {
    const char* name;
    TextParagraph paragraph;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"one line at its width",
       {.text = "Nothing Playing Tonight", .wrapWidth = 70, .maxLines = 1},
       {"Nothin…"}},
      {"two lines, the second cut",
       {.text = "Nothing Playing Tonight At All", .wrapWidth = 110, .maxLines = 2},
       {"Nothing", "Playing Ton…"}},
      {"hard breaks past the limit without a width",
       {.text = "First\nSecond\nThird", .maxLines = 2},
       {"First", "Second…"}},
      {"hard breaks within the limit",
       {.text = "First\nSecond", .maxLines = 2},
       {"First", "Second"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TextLayout layout = measurer.layout(row.paragraph);
    std::vector<std::string> lines;
    for (const auto& line : layout.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, row.lines);
    if (row.paragraph.wrapWidth) {
      EXPECT_LE(layout.size.width, *row.paragraph.wrapWidth);
    }
  }
}

// A title of a megabyte is cut, measured and drawn as a short one holding the
// same shown text, in every script and direction, and shaped from only a
// prefix of it; the cut falls between graphemes.
TEST(TextEngineTest, ALongTextIsCutAsAShortOneThatHoldsWhatShows) {
  struct Row {
    const char* name;
    std::string piece;
  };
  const Row rows[] = {
      {"Latin", "Lanterns Over Tidewater "},
      {"Japanese", "夜明けのうた東京"},
      {"Arabic", "مرحبا بالعالم "},
      {"Hebrew with Latin and digits", "שלום World 2024 "},
      {"Latin with Arabic", "Evening بالعالم "},
      // Dots between two Hebrew words run right to left; cut off before the
      // second, they would run left to right.
      {"Hebrew words apart in Latin", "A שלום .............................. עולם "},
      {"digits only", "2024 1999 "},
      {"emoji", "🎧🎶🌙🔥 "},
      {"emoji sequences", "Family 👩‍👩‍👧‍👦 🇯🇵 "},
      {"combining marks", "Cafe\u0301 Noe\u0308l a\u0300\u0301\u0302\u0303b "},
  };
  const PangoTextMeasurer measurer;
  PangoFixture pango;
  for (const Row& row : rows) {
    std::string shortText, longText;
    while (shortText.size() + row.piece.size() <= 120) shortText += row.piece;
    while (longText.size() < (1 << 20)) longText += row.piece;
    for (int lines : {1, 2}) {
      SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(lines) + " lines");
      const TextParagraph shortOne{
          .text = shortText, .wrapWidth = 150.0 / lines, .maxLines = lines};
      TextParagraph longOne = shortOne;
      longOne.text = longText;
      const TextLayout expected = measurer.layout(shortOne);
      ASSERT_EQ(expected.lines.size(), static_cast<std::size_t>(lines));
      ASSERT_TRUE(expected.lines.back().text.ends_with(kEllipsis));
      EXPECT_EQ(measurer.layout(longOne), expected);

      shapeParagraph(pango.layout, shortOne);
      EXPECT_EQ(std::string(pango_layout_get_text(pango.layout)), shortText);
      shapeParagraph(pango.layout, longOne);
      EXPECT_LT(std::string(pango_layout_get_text(pango.layout)).size(), 1024u);

      EXPECT_TRUE(drawnAlike(shortOne, longOne));

      // What the last line keeps ends before a character that starts a grapheme.
      std::string kept = expected.lines.back().text;
      kept.resize(kept.size() - kEllipsis.size());
      std::size_t end = 0;
      for (std::size_t i = 0; i + 1 < expected.lines.size(); ++i) {
        end = longText.find(expected.lines[i].text, end) + expected.lines[i].text.size();
      }
      end = longText.find(kept, end) + kept.size();
      EXPECT_FALSE(g_unichar_ismark(g_utf8_get_char(longText.c_str() + end)));
      EXPECT_NE(g_utf8_get_char(longText.c_str() + end), 0x200Du);
    }
  }
}

// What follows the cut, beyond any prefix worth shaping, can still turn the
// direction of what shows: the ellipsis stands at the lowest level of all the
// text it stands for, and a bracket closed there pairs with one that shows.
// A long text that ends so is drawn as the whole of it, as a short one is.
TEST(TextEngineTest, TextFarPastTheCutStillPlacesTheEllipsisAndTheBrackets) {
  struct Row {
    const char* name;
    std::string head;
    std::string filler;
    std::string tail;
  };
  const Row rows[] = {
      {"right to left, cut in Latin, Hebrew far on", "שלום ", "Lanterns Over Tidewater ", "עולם"},
      {"left to right, cut in Hebrew, Latin far on", "A ", "שלום עולם לילה ", "Z"},
      {"a bracket that shows, closed far on", "X שלום (", "עולם לילה Z ", ")"},
      // Spaces and the like take the script (and the font) of the first
      // character that has one, however far on.
      {"digits and tatweels, Hebrew far on", "", "2024ـ 2024ـ ", "ע"},
      // Spaces that start a text are drawn in the font of the first character
      // drawn by itself (here a mark), however far on.
      {"spaces only, a mark far on", "", std::string(40, ' '), "\u064B"},
  };
  const PangoTextMeasurer measurer;
  PangoFixture pango;
  for (const Row& row : rows) {
    // The long one stays within what a line may shape, so that its tail counts.
    std::string shortText = row.head + row.filler + row.filler + row.filler + row.tail;
    std::string longText = row.head;
    while (longText.size() < 3000) longText += row.filler;
    longText += row.tail;
    for (int lines : {1, 2}) {
      SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(lines) + " lines");
      const TextParagraph shortOne{
          .text = shortText, .wrapWidth = 150.0 / lines, .maxLines = lines};
      TextParagraph longOne = shortOne;
      longOne.text = longText;
      shapeParagraph(pango.layout, shortOne);
      ASSERT_EQ(std::string(pango_layout_get_text(pango.layout)), shortText);
      EXPECT_EQ(measurer.layout(longOne), measurer.layout(shortOne));

      EXPECT_TRUE(drawnAlike(shortOne, longOne));
    }
  }
}

// An override further on than any prefix worth shaping turns what shows (the
// ellipsis and brackets before it): a text that holds one is shaped whole.
TEST(TextEngineTest, ATextWithAnOverrideFarOnIsShapedWhole) {
  std::string brackets;
  for (int i = 0; i < 45; ++i) brackets += "\u232A";
  std::string text;
  while (text.size() < 3000) text += brackets + "\u202E";
  PangoFixture pango;
  shapeParagraph(
      pango.layout,
      TextParagraph{.text = text, .font = Font::largeTitle(), .wrapWidth = 98, .maxLines = 2});
  EXPECT_EQ(std::string(pango_layout_get_text(pango.layout)), text);
}

// Overrides and isolates nested past bidi's depth are dropped before
// shaping (the system's bidi library reads memory it never wrote past it):
// the text lays out and draws as the one nested just to that depth.
TEST(TextEngineTest, ATextNestedPastBidisDepthShowsAsOneNestedToIt) {
  // Seventy overrides stay open: the last ten, and the isolates within, go.
  std::string deep, toTheDepth;
  for (int i = 0; i < 70; ++i) deep += "\u202D";
  for (int i = 0; i < 60; ++i) toTheDepth += "\u202D";
  for (int i = 0; i < 30; ++i) deep += "\u2068ה\u2069";
  for (int i = 0; i < 30; ++i) toTheDepth += "ה";
  const PangoTextMeasurer measurer;
  for (int lines : {1, 2}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    const TextParagraph deepOne{.text = deep, .wrapWidth = 150.0 / lines, .maxLines = lines};
    TextParagraph nestedOne = deepOne;
    nestedOne.text = toTheDepth;
    EXPECT_EQ(measurer.layout(deepOne), measurer.layout(nestedOne));
    EXPECT_TRUE(drawnAlike(deepOne, nestedOne));
  }
}

// Widths are kept apart as finely as the text engine wraps at: a text fits a
// width of its own width less 0.6 Pango units (rounded up to it), not one of
// 1.4 units less, whichever the measurer saw first.
TEST(TextEngineTest, AMeasuredWidthIsNotTakenForANarrowerOne) {
  const PangoTextMeasurer measurer;
  const std::string text = "Nothing Playing Tonight";
  const double units = measurer.layout(TextParagraph{.text = text}).size.width * PANGO_SCALE;
  auto cutAt = [&](double wrapUnits) {
    return measurer.layout(
        TextParagraph{.text = text, .wrapWidth = wrapUnits / PANGO_SCALE, .maxLines = 1});
  };
  EXPECT_NE(cutAt(units - 1.4).lines[0].text, text);
  EXPECT_EQ(cutAt(units - 0.6).lines[0].text, text);
}

TEST(TextEngineTest, ColourEmojiAreDrawnInColour) {
  Canvas canvas(Size{40, 40}, 2);
  canvas.drawText(TextParagraph{.text = "😀", .font = Font::system(28)}, Point{2, 2},
                  RGBAColor{1, 1, 1, 1});
  int yellow = 0;
  for (int y = 0; y < canvas.pixelHeight(); ++y) {
    for (int x = 0; x < canvas.pixelWidth(); ++x) {
      const auto p = canvas.pixel(x, y);
      yellow += p[3] > 200 && p[0] > 200 && p[1] > 140 && p[2] < 120;
    }
  }
  // The face is yellow, whatever the white foreground says.
  EXPECT_GT(yellow, 200);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The room between a cut line's ellipsis and the nearest ink of the text it
// ends, in points, as drawn: the ellipsis run's ink found by the engine, the
// text's found in the pixels beside it.
double ellipsisGap(const TextParagraph& paragraph) {
  constexpr double kScale = 3;
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  configureTextContext(context);
  PangoLayout* layout = pango_layout_new(context);
  shapeParagraph(layout, paragraph);
  const double originX = paragraphOriginX(layout);
  std::optional<std::pair<double, double>> dots;  // its ink, in the paragraph's box
  bool rightToLeft = false;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (run == nullptr || (run->item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS) == 0)
      continue;
    PangoRectangle ink;
    pango_layout_iter_get_run_extents(iter, &ink, nullptr);
    dots = {static_cast<double>(ink.x) / PANGO_SCALE - originX,
            static_cast<double>(ink.x + ink.width) / PANGO_SCALE - originX};
    rightToLeft = run->item->analysis.level % 2 == 1;
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  g_object_unref(layout);
  g_object_unref(context);
  if (!dots) return -1;
  const TextLayout measured = PangoTextMeasurer().layout(paragraph);
  Canvas canvas(Size{measured.size.width + 4, measured.size.height + 4}, kScale);
  canvas.drawText(paragraph, Point{2, 2}, RGBAColor{1, 1, 1, 1});
  const auto inked = [&](int column) {
    for (int y = 0; y < canvas.pixelHeight(); ++y) {
      if (canvas.pixel(column, y)[3] > 40) return true;
    }
    return false;
  };
  // Outward from the ellipsis's edge on the text's side, past its own antialiasing.
  const int step = rightToLeft ? 1 : -1;
  int column =
      static_cast<int>(std::lround((2 + (rightToLeft ? dots->second : dots->first)) * kScale)) +
      step * 2;
  int empty = 0;
  for (; column >= 0 && column < canvas.pixelWidth() && !inked(column); column += step) ++empty;
  return (empty + 2) / kScale;
}

TEST(TextEngineTest, AnEllipsisSitsAgainstTheLastLetterShownInEitherDirection) {
  struct Row {
    const char* text;
    Font font;
    double width;
  };
  const Row rows[] = {
      {"ليالي القاهرة الطويلة في الصيف الحار جدا", Font::title2().weight(Font::Weight::bold), 200},
      {"ليالي القاهرة الطويلة في الصيف الحار جدا", Font::title2().weight(Font::Weight::bold), 227},
      {"שירים ארוכים מאוד על הים התיכון בקיץ", Font::headline(), 180},
      {"שירים ארוכים מאוד על הים התיכון בקיץ", Font::headline(), 150},
      {"שיר Hebrew and English mixed line עם סוף ארוך", Font::headline(), 170},
      {"שיר ארוך מאוד Hebrew and English", Font::headline(), 160},
      {"Lanterns Over Tidewater and more words here", Font::headline(), 150},
  };
  for (const Row& row : rows) {
    for (const LayoutDirection direction :
         {LayoutDirection::rightToLeft, LayoutDirection::leftToRight}) {
      SCOPED_TRACE(std::string(row.text) + " at " + std::to_string(row.width));
      const double gap = ellipsisGap(TextParagraph{.text = row.text,
                                                   .font = row.font,
                                                   .wrapWidth = row.width,
                                                   .maxLines = 1,
                                                   .layoutDirection = direction});
      EXPECT_GE(gap, 0) << "the line is cut";
      EXPECT_LT(gap, 2);
    }
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(TextEngineTest, ScriptsWithoutAnItalicAreDrawnUprightInAnItalicText) {
  const auto italicDrawsUpright = [](const std::string& text) {
    const TextParagraph upright{.text = text, .font = Font::footnote()};
    TextParagraph italic = upright;
    italic.italic = true;
    return drawnAlike(upright, italic);
  };
  for (const char* text :
       {"キューに曲がありません", "אין עוד שירים בתור", "لا توجد مقاطع أخرى", "ไม่มีเพลง", "🎧🎶"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(italicDrawsUpright(text)) << "slanted by force";
  }
  EXPECT_FALSE(italicDrawsUpright("No more tracks in queue")) << "Latin has its italic";
  // In a mixed text only the Latin slants: the Japanese is as it is upright.
  EXPECT_FALSE(italicDrawsUpright("Tidewater キュー"));
}

}  // namespace
}  // namespace platform
