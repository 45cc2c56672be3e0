#include "widget-host/text/PangoTextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include <pango/pangocairo.h>

#include "platform/toolkit/ArchiveValues.h"
#include "widget-host/text/BidiNesting.h"
#include "widget-host/text/FontSelection.h"
#include "widget-host/text/FontTable.h"
#include "widget-host/text/SymbolTable.h"
#include "widget-host/text/TextBound.h"
#include "widget-host/text/VisiblePrefix.h"

namespace platform {
namespace {

PangoWeight pangoWeight(Font::Weight weight) {
  switch (weight) {
    case Font::Weight::regular:
      return PANGO_WEIGHT_NORMAL;
    case Font::Weight::medium:
      return PANGO_WEIGHT_MEDIUM;
    case Font::Weight::semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case Font::Weight::bold:
      return PANGO_WEIGHT_BOLD;
  }
  return PANGO_WEIGHT_NORMAL;
}

double points(int pangoUnits) { return static_cast<double>(pangoUnits) / PANGO_SCALE; }

// The characters a paragraph shapes: bounded, nested no deeper than bidi
// copes with, and without a wrap width only the hard lines that the line
// limit allows, the last one marked as cut.
std::string shapedText(const TextParagraph& paragraph) {
  const std::string nested = withinBidiNesting(boundedText(paragraph.text, paragraph.maxLines));
  const std::string_view text = nested;
  const std::size_t lines = paragraph.maxLines && *paragraph.maxLines > 0
                                ? static_cast<std::size_t>(*paragraph.maxLines)
                                : 0;
  if (paragraph.wrapWidth || lines == 0) return std::string(text);
  std::size_t end = 0;
  std::size_t from = 0;
  for (std::size_t kept = 0; kept < lines; ++kept) {
    end = text.find('\n', from);
    if (end == std::string_view::npos) return std::string(text);
    from = end + 1;
  }
  std::string shown(text.substr(0, end));
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown + std::string(kEllipsis);
}

// Bytes of a text that likely fill `lines` lines of `width` and more: eight
// an em (a CJK character is three bytes an em, an emoji four or more).
std::size_t prefixGuess(double width, int lines, const Font& font) {
  double ems = std::ceil(width / pointSize(font)) * lines;
  if (!(ems < 1e6)) ems = 1e6;
  return static_cast<std::size_t>(8 * (std::max(0.0, ems) + 8));
}

// The width a paragraph wraps at in whole Pango units, rounded up, so that a
// width measured unbounded fits again exactly; none when it does not wrap.
std::optional<int> wrapWidthUnits(std::optional<double> width) {
  if (!width || !std::isfinite(*width)) return std::nullopt;
  const double units = std::ceil(std::max(0.0, *width) * PANGO_SCALE - 1e-6);
  return static_cast<int>(std::min(units, 1e9));
}

// The characters of a laid-out line in logical order, "…" where the line was cut.
std::string lineText(PangoLayoutLine* line, const char* text) {
  struct Piece {
    int offset;
    std::string characters;
  };
  std::vector<Piece> pieces;
  for (GSList* run = line->runs; run != nullptr; run = run->next) {
    const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
    if ((item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS) != 0) {
      pieces.push_back({item->offset, std::string(kEllipsis)});
    } else {
      pieces.push_back(
          {item->offset, std::string(text + item->offset, static_cast<std::size_t>(item->length))});
    }
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
  std::string shown;
  for (const Piece& piece : pieces) shown += piece.characters;
  while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\n')) shown.pop_back();
  return shown;
}

std::string layoutKey(const TextParagraph& paragraph) {
  std::string key = archive::write(paragraph.font).dump();
  key += paragraph.italic ? "/i/" : "/r/";
  if (const std::optional<int> units = wrapWidthUnits(paragraph.wrapWidth)) {
    key += std::to_string(*units);
  }
  key += '/';
  if (paragraph.maxLines) key += std::to_string(*paragraph.maxLines);
  key += paragraph.layoutDirection == LayoutDirection::rightToLeft ? "/rtl/" : "/ltr/";
  key += boundedText(paragraph.text, paragraph.maxLines);
  return key;
}

// The height of a line of the text font alone, in Pango units: that of a
// probe text in it. (The context's font metrics would be scaled by its matrix.)
int textFontLineHeight(PangoLayout* layout, const TextParagraph& paragraph) {
  thread_local std::unordered_map<std::string, int> heights;
  std::string key = archive::write(paragraph.font).dump() + (paragraph.italic ? "/i" : "/r");
  if (const auto found = heights.find(key); found != heights.end()) return found->second;
  PangoLayout* probe = pango_layout_new(pango_layout_get_context(layout));
  PangoFontDescription* description = createTextFontDescription(paragraph.font, paragraph.italic);
  pango_font_description_set_family(description, kTextFontFamily);
  selectFontsFor(pango_layout_get_context(layout), description, "Ag");
  pango_layout_set_font_description(probe, description);
  pango_font_description_free(description);
  pango_layout_set_text(probe, "Ag", 2);
  PangoRectangle logical;
  pango_layout_get_extents(probe, nullptr, &logical);
  g_object_unref(probe);
  heights.emplace(std::move(key), logical.height);
  return logical.height;
}

// Some fallback fonts make far taller lines than the text font (Noto Sans
// Arabic's are 1.7 times its size, Inter's 1.2), where the platform's lines
// keep the height of the text style whichever font draws them, so rows of
// Latin, Arabic, Thai or Japanese titles are equally far apart. Such lines are
// made that high, evenly above and below; ink that passes them is drawn.
void keepLinesAtTheTextFontsHeight(PangoLayout* layout, const TextParagraph& paragraph) {
  const int textFontHeight = textFontLineHeight(layout, paragraph);
  bool taller = false;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    taller = taller || logical.height > textFontHeight;
  } while (!taller && pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  if (!taller) return;
  // Beside the paragraph's own (its slant).
  PangoAttrList* given = pango_layout_get_attributes(layout);
  PangoAttrList* attributes =
      given != nullptr ? pango_attr_list_copy(given) : pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_line_height_new_absolute(textFontHeight));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
}

}  // namespace

PangoFontDescription* createTextFontDescription(const Font& font, bool italic) {
  PangoFontDescription* description = pango_font_description_new();
  // A family list: fontconfig takes each character from the first family that has it.
  pango_font_description_set_family(description, kTextFontFamilies);
  pango_font_description_set_weight(description, pangoWeight(effectiveWeight(font)));
  pango_font_description_set_style(description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(description, pointSize(font) * PANGO_SCALE);
  return description;
}

void configureTextContext(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
}

namespace {

// Whether a character is drawn slanted in an italic text: the scripts whose
// fonts have an italic face. Han, kana, Hangul, Arabic, Hebrew, Thai and the
// rest have none, and a phone draws them upright rather than slanting them by
// force; emoji too. Blanks, digits and punctuation go with the script before
// them (at the start, the one after).
enum class Slant { italic, upright, asNeighbours };
Slant slantOf(gunichar character) {
  switch (g_unichar_get_script(character)) {
    case G_UNICODE_SCRIPT_LATIN:
    case G_UNICODE_SCRIPT_GREEK:
    case G_UNICODE_SCRIPT_CYRILLIC:
      return Slant::italic;
    case G_UNICODE_SCRIPT_COMMON:
    case G_UNICODE_SCRIPT_INHERITED:
      return character < 0x2000 ? Slant::asNeighbours : Slant::upright;
    default:
      return Slant::upright;
  }
}

// An italic paragraph's slant, as attributes over the runs of characters that take it.
PangoAttrList* italicRuns(std::string_view text) {
  std::vector<std::pair<std::size_t, Slant>> characters;  // byte offset, slant
  for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at))
    characters.emplace_back(at - text.data(), slantOf(g_utf8_get_char(at)));
  Slant before = Slant::asNeighbours;
  for (auto& [offset, slant] : characters) {
    if (slant == Slant::asNeighbours)
      slant = before;
    else
      before = slant;
  }
  Slant after = Slant::italic;  // a text of only digits and punctuation slants
  for (auto character = characters.rbegin(); character != characters.rend(); ++character) {
    if (character->second == Slant::asNeighbours)
      character->second = after;
    else
      after = character->second;
  }
  PangoAttrList* attributes = pango_attr_list_new();
  for (std::size_t i = 0; i < characters.size();) {
    std::size_t end = i;
    while (end < characters.size() && characters[end].second == characters[i].second) ++end;
    if (characters[i].second == Slant::italic) {
      PangoAttribute* italic = pango_attr_style_new(PANGO_STYLE_ITALIC);
      italic->start_index = static_cast<guint>(characters[i].first);
      italic->end_index =
          static_cast<guint>(end < characters.size() ? characters[end].first : text.size());
      pango_attr_list_insert(attributes, italic);
    }
    i = end;
  }
  return attributes;
}

}  // namespace

void tightenEllipses(PangoLayout* layout) {
  // The room an ellipsis keeps from the letter it follows: its own side bearing, at most this.
  constexpr int kGapUnits = PANGO_SCALE * 3 / 2;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    // The runs of one line in visual order, with their ink.
    struct Placed {
      PangoLayoutRun* run;
      PangoRectangle ink;
      PangoRectangle logical;
    };
    std::vector<Placed> runs;
    PangoLayoutLine* line = pango_layout_iter_get_line(iter);
    do {
      PangoLayoutRun* run = pango_layout_iter_get_run(iter);
      if (run == nullptr) break;
      Placed placed{run, {}, {}};
      pango_layout_iter_get_run_extents(iter, &placed.ink, &placed.logical);
      runs.push_back(placed);
    } while (pango_layout_iter_next_run(iter) && pango_layout_iter_get_line(iter) == line);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const Placed& ellipsis = runs[i];
      if ((ellipsis.run->item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS) == 0) continue;
      // It follows the text in its own direction: right to left, the text is on its right.
      const bool rightToLeft = ellipsis.run->item->analysis.level % 2 == 1;
      const std::size_t neighbour = rightToLeft ? i + 1 : i - 1;
      if (rightToLeft ? neighbour >= runs.size() : i == 0) continue;
      const PangoRectangle& text = runs[neighbour].ink;
      if (text.width <= 0 || ellipsis.ink.width <= 0) continue;
      const int bearing = std::clamp(rightToLeft ? ellipsis.logical.x + ellipsis.logical.width -
                                                       (ellipsis.ink.x + ellipsis.ink.width)
                                                 : ellipsis.ink.x - ellipsis.logical.x,
                                     0, kGapUnits);
      const int shift = rightToLeft ? text.x - bearing - (ellipsis.ink.x + ellipsis.ink.width)
                                    : text.x + text.width + bearing - ellipsis.ink.x;
      // Only towards the text: never over it.
      if (rightToLeft ? shift <= 0 : shift >= 0) continue;
      PangoGlyphString* glyphs = ellipsis.run->glyphs;
      for (int g = 0; g < glyphs->num_glyphs; ++g) glyphs->glyphs[g].geometry.x_offset += shift;
    }
  } while (!pango_layout_iter_at_last_line(iter) && pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
}

void shapeParagraph(PangoLayout* layout, const TextParagraph& paragraph, CutTextShaping shaping) {
  pango_layout_context_changed(layout);
  PangoFontDescription* description = createTextFontDescription(paragraph.font, false);
  const std::string text = shapedText(paragraph);
  selectFontsFor(pango_layout_get_context(layout), description, text);
  if (paragraph.italic) {
    pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
    selectFontsFor(pango_layout_get_context(layout), description, text);
    pango_font_description_set_style(description, PANGO_STYLE_NORMAL);
  }
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  if (paragraph.italic) {
    PangoAttrList* italic = italicRuns(text);
    pango_layout_set_attributes(layout, italic);
    pango_attr_list_unref(italic);
  } else {
    pango_layout_set_attributes(layout, nullptr);
  }
  // Each paragraph takes its base direction from its first strong character.
  pango_layout_set_auto_dir(layout, TRUE);
  pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
  const std::optional<int> units = wrapWidthUnits(paragraph.wrapWidth);
  const bool limited = paragraph.maxLines && *paragraph.maxLines > 0;
  if (units) {
    pango_layout_set_width(layout, *units);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_height(layout, limited ? -*paragraph.maxLines : -1);
    pango_layout_set_ellipsize(layout, limited ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  } else {
    pango_layout_set_width(layout, -1);
    pango_layout_set_height(layout, -1);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
  }
  // Plain text only: snapshot strings are data, never markup.
  if (units && limited && shaping == CutTextShaping::fromVisiblePrefix) {
    setVisiblePrefix(layout, text,
                     prefixGuess(*paragraph.wrapWidth, *paragraph.maxLines, paragraph.font));
  } else {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  }
  // Lines sit at the leading edge of the layout direction. Pango reads the
  // alignment in the text's direction, so a right-to-left text is given it reversed.
  PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
  const bool rightToLeftText =
      first != nullptr && pango_layout_line_get_resolved_direction(first) == PANGO_DIRECTION_RTL;
  if ((paragraph.layoutDirection == LayoutDirection::rightToLeft) != rightToLeftText) {
    pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
  }
  keepLinesAtTheTextFontsHeight(layout, paragraph);
  tightenEllipses(layout);
}

double paragraphOriginX(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return points(logical.x);
}

TextLayout shapedTextLayout(PangoLayout* layout) {
  const double originX = paragraphOriginX(layout);
  const char* text = pango_layout_get_text(layout);
  TextLayout result;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    result.lines.push_back(
        TextLayoutLine{.text = lineText(pango_layout_iter_get_line_readonly(iter), text),
                       .frame = Rect{{points(logical.x) - originX, points(logical.y)},
                                     {points(logical.width), points(logical.height)}},
                       .baseline = points(pango_layout_iter_get_baseline(iter))});
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  result.size = Size{points(logical.width), points(logical.height)};
  return result;
}

PangoRectangle symbolInkExtents(PangoLayout* layout, std::string_view glyphs, double sizePoints) {
  pango_layout_context_changed(layout);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, kSymbolFontFamily);
  pango_font_description_set_absolute_size(description, sizePoints * PANGO_SCALE);
  selectFontsFor(pango_layout_get_context(layout), description, glyphs);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_width(layout, -1);
  pango_layout_set_height(layout, -1);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_text(layout, glyphs.data(), static_cast<int>(glyphs.size()));
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  return ink;
}

PangoTextMeasurer::PangoTextMeasurer()
    : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
  configureTextContext(context_);
  layout_ = pango_layout_new(context_);
}

PangoTextMeasurer::~PangoTextMeasurer() {
  g_object_unref(layout_);
  g_object_unref(context_);
}

TextLayout PangoTextMeasurer::layout(const TextParagraph& paragraph) const {
  // Bounded, so a long-running host does not grow without end: in entries,
  // and in bytes of text (a key holds up to 16 KiB of it, its lines as much).
  constexpr std::size_t kMaxCachedLayouts = 4096;
  constexpr std::size_t kMaxCachedTextBytes = 4 << 20;
  std::string key = layoutKey(paragraph);
  if (const auto found = layouts_.find(key); found != layouts_.end()) return found->second;

  shapeParagraph(layout_, paragraph);
  TextLayout result = shapedTextLayout(layout_);

  std::size_t textBytes = key.size();
  for (const TextLayoutLine& line : result.lines) textBytes += line.text.size();
  if (layouts_.size() >= kMaxCachedLayouts || cachedTextBytes_ + textBytes > kMaxCachedTextBytes) {
    layouts_.clear();
    cachedTextBytes_ = 0;
  }
  layouts_.emplace(std::move(key), result);
  cachedTextBytes_ += textBytes;
  return result;
}

FontMetrics PangoTextMeasurer::metrics(const Font& font) const {
  const std::string key = archive::write(font).dump();
  if (const auto found = metrics_.find(key); found != metrics_.end()) return found->second;
  shapeParagraph(layout_, TextParagraph{.text = "Ag", .font = font});
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  FontMetrics result{.lineHeight = points(logical.height),
                     .ascent = points(pango_layout_get_baseline(layout_))};
  // The cap height is the ink height of a capital with a flat top and bottom.
  shapeParagraph(layout_, TextParagraph{.text = "H", .font = font});
  PangoRectangle ink;
  pango_layout_get_extents(layout_, &ink, nullptr);
  result.capHeight = points(ink.height);
  metrics_.emplace(key, result);
  return result;
}

SymbolLayout PangoTextMeasurer::symbol(std::string_view systemName, const Font& font) const {
  std::string key = archive::write(font).dump();
  key += '/';
  key += systemName;
  if (const auto found = symbols_.find(key); found != symbols_.end()) return found->second;
  const SymbolLayout layout = measureSymbol(systemName, font);
  // Few names and fonts occur; the bound is for a host fed names without end.
  if (symbols_.size() >= 1024) symbols_.clear();
  symbols_.emplace(std::move(key), layout);
  return layout;
}

SymbolLayout PangoTextMeasurer::measureSymbol(std::string_view systemName, const Font& font) const {
  const SymbolGlyph glyph = SymbolTable::lookup(systemName).value_or(SymbolTable::placeholder());
  // The glyph's own proportions, at a size where rounding does not matter.
  constexpr double kReferenceSize = 100;
  const PangoRectangle reference = symbolInkExtents(layout_, glyph.utf8(), kReferenceSize);
  const FontMetrics fontMetrics = metrics(font);
  const double inkHeight = glyph.inkHeight * pointSize(font);
  const double inkWidth =
      reference.height > 0 ? inkHeight * reference.width / reference.height : inkHeight;
  const double height = std::max(fontMetrics.lineHeight, inkHeight);
  // Centred on the cap height, as the platform sets symbols among text.
  const double centre = fontMetrics.ascent - fontMetrics.capHeight / 2;
  const double top = std::clamp(centre - inkHeight / 2, 0.0, height - inkHeight);
  return SymbolLayout{.size = {inkWidth, height}, .ink = Rect{{0, top}, {inkWidth, inkHeight}}};
}

}  // namespace platform
