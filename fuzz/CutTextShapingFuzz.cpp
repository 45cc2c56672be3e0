// A long text cut to a line limit is shaped from a prefix that holds what
// shows; this lays out and draws texts built to be long enough for that both
// ways, from the prefix and whole, and stops on any difference in lines,
// boxes, baselines or pixels.
//
// Input: five bytes of settings (lines, width, font, scale and direction,
// length), then pieces picked one a byte. A 0xFF byte ends the head and
// starts the filler, a second one starts the tail: the text is the head, the
// filler (else the head) repeated up to the length, and the tail.
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "widget-host/text/PangoTextMeasurer.h"

namespace {

using platform::CutTextShaping;
using platform::Font;
using platform::TextLayout;
using platform::TextParagraph;

// Scripts of both directions, neutrals and brackets of several kinds,
// combining marks, emoji sequences, spaces and the bidi marks, eight a row
// (fuzz/make-seeds names them by their indexes).
constexpr std::string_view kPieces[][8] = {
    {"Lanterns ", "a", "Z", " ", "Tide", "ﬁ", "office", "Supercalifragilistic"},
    {"שלום ", "ע", "מוזיקה", "\u05B8", "مرحبا ", "ب", "ـ", "لا"},
    {"\u064B", "ﷲ", "夜明け", "の", "東京", "ネオン", "、", "。"},
    {"2024", "7", "٣", "۴", "+", "-", ".", ","},
    {":", "/", "%", "$", "#", "!", "?", "*"},
    {"(", ")", "[", "]", "{", "}", "«", "»"},
    {"\u2329", "\u232A", "\u3008", "\u3009", "「", "」", "\u2045", "\u2046"},
    {"\u0301", "\u0308", "\u0300\u0301", "\u200D", "\u200C", "\uFE0F", "\u00AD", "\u200B"},
    {"👩‍👩‍👧‍👦", "🇯🇵", "🎧", "🏳️‍🌈", "😀\uFE0F", "\u00A0", "\t", "  "},
    {"\u200E", "\u200F", "\u061C", "\u202A", "\u202B", "\u202C", "\u202D", "\u202E"},
    {"\u2066", "\u2067", "\u2068", "\u2069", "\n", "สวัสดี", "नमस्ते", "Μουσική"},
    {"Музыка", "…", "'", "\"", "\u2018", "\u2019", "-\u200D", "\u0640\u0651"},
    {"ภาษาไทย", "กรุงเทพมหานคร", "ສະບາຍດີ", "ជំរាបសួរ", "မင်္ဂလာပါ", "வணக்கம்", "ܫܠܡܐ", "ߒߞߏ"},
    {"\uE000", "\U000E0041", "🏻", "🇯", "\u06CC", "\u0670", "\u034F", "\u2060"},
};

const std::array<Font, 5> kFonts{Font::body(), Font::headline(), Font::caption2(),
                                 Font::largeTitle(), Font::system(28)};

struct Case {
  TextParagraph paragraph;
  int scale = 1;
};

Case readCase(const std::uint8_t* bytes, std::size_t size) {
  Case c;
  c.paragraph.maxLines = 1 + bytes[0] % 3;
  c.paragraph.wrapWidth = 8 + bytes[1] * 1.5;
  c.paragraph.font = kFonts[bytes[2] % kFonts.size()];
  c.paragraph.italic = (bytes[2] & 0x80) != 0;
  c.scale = 1 + bytes[3] % 3;
  if ((bytes[3] & 0x80) != 0) c.paragraph.layoutDirection = platform::LayoutDirection::rightToLeft;
  const std::size_t length = (static_cast<std::size_t>(bytes[4]) + 1) * 64;
  std::array<std::string, 3> parts;
  std::size_t part = 0;
  for (std::size_t i = 5; i < size; ++i) {
    if (bytes[i] == 0xFF) {
      if (part < 2) ++part;
      continue;
    }
    const std::size_t piece = bytes[i] % (std::size(kPieces) * 8);
    parts[part] += kPieces[piece / 8][piece % 8];
  }
  const std::string& filler = parts[1].empty() ? parts[0] : parts[1];
  std::string text = parts[0];
  while (!filler.empty() && text.size() < length) text += filler;
  c.paragraph.text = text + parts[2];
  return c;
}

// The pixels of a paragraph drawn as the canvas draws it, at `scale`, 4
// points in on a surface of `box` and 8 points more.
std::vector<unsigned char> drawn(const Case& c, platform::Size box, CutTextShaping shaping) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(box.width + 8) * c.scale,
                                 static_cast<int>(box.height + 8) * c.scale);
  cairo_t* cairo = cairo_create(surface);
  cairo_scale(cairo, c.scale, c.scale);
  PangoLayout* layout = pango_cairo_create_layout(cairo);
  platform::configureTextContext(pango_layout_get_context(layout));
  pango_layout_context_changed(layout);
  platform::shapeParagraph(layout, c.paragraph, shaping);
  cairo_set_source_rgba(cairo, 1, 1, 1, 1);
  cairo_move_to(cairo, 4 - platform::paragraphOriginX(layout), 4);
  pango_cairo_show_layout(cairo, layout);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> pixels(
      data, data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                       static_cast<std::size_t>(cairo_image_surface_get_height(surface)));
  g_object_unref(layout);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
  return pixels;
}

std::string describe(const TextLayout& layout) {
  std::string out;
  for (const auto& line : layout.lines) {
    char box[160];
    std::snprintf(box, sizeof box, "  [%g %g %g %g] baseline %g: ", line.frame.origin.x,
                  line.frame.origin.y, line.frame.size.width, line.frame.size.height,
                  line.baseline);
    out += box + line.text + "\n";
  }
  char size[80];
  std::snprintf(size, sizeof size, "  size %g x %g\n", layout.size.width, layout.size.height);
  return out + size;
}

[[noreturn]] void differs(const char* what, const Case& c, const std::string& detail) {
  std::fprintf(stderr, "%s differ: %d lines at %g points wide, scale %d, %zu bytes\n%s", what,
               *c.paragraph.maxLines, *c.paragraph.wrapWidth, c.scale, c.paragraph.text.size(),
               detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 6) return 0;
  const Case c = readCase(bytes, size);
  if (c.paragraph.text.empty()) return 0;

  // The measurer's own way, and the same request shaped whole.
  const platform::PangoTextMeasurer measurer;
  const TextLayout fromPrefix = measurer.layout(c.paragraph);
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  platform::configureTextContext(context);
  PangoLayout* layout = pango_layout_new(context);
  platform::shapeParagraph(layout, c.paragraph, CutTextShaping::whole);
  const TextLayout whole = platform::shapedTextLayout(layout);
  g_object_unref(layout);
  g_object_unref(context);
  if (fromPrefix != whole) {
    differs("layouts", c,
            "from the prefix:\n" + describe(fromPrefix) + "whole:\n" + describe(whole));
  }
  // A line that cannot break (of tabs, say) may be far wider than the wrap
  // width: its start is drawn.
  const platform::Size box{std::min(std::max(*c.paragraph.wrapWidth, whole.size.width), 512.0),
                           std::min(whole.size.height, 256.0)};
  if (drawn(c, box, CutTextShaping::fromVisiblePrefix) != drawn(c, box, CutTextShaping::whole)) {
    differs("pixels", c, describe(whole));
  }
  return 0;
}
