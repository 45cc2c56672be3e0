/*
 * Measures the width of text lines and the line height and ascent of a font with Pango. A
 * measurement loads its text and font into one shared layout, reads the logical extents and
 * converts Pango units to points. Widths are kept in a map, so a repeated line skips the layout;
 * metrics are measured afresh on every call.
 */
#include "platform/host/PangoTextMeasurer.h"

#include <pango/pangocairo.h>

#include "platform/host/FontTable.h"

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

}  // namespace

PangoFontDescription* createTextFontDescription(const Font& font, bool italic) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, kTextFontFamily);
  pango_font_description_set_weight(description, pangoWeight(effectiveWeight(font)));
  pango_font_description_set_style(description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(description, pointSize(font) * PANGO_SCALE);
  return description;
}

// The layout is built from the context, so context_ must stay declared before layout_. The default
// font map belongs to Pango and is not released here.
PangoTextMeasurer::PangoTextMeasurer()
    : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())),
      layout_(pango_layout_new(context_)) {}

PangoTextMeasurer::~PangoTextMeasurer() {
  g_object_unref(layout_);
  g_object_unref(context_);
}

// Returns the shared layout, not a new one: the next call overwrites its text and font, so read
// the result first and do not unref it.
PangoLayout* PangoTextMeasurer::layoutFor(std::string_view text, const Font& font,
                                          bool italic) const {
  PangoFontDescription* description = createTextFontDescription(font, italic);
  pango_layout_set_font_description(layout_, description);
  // The layout keeps its own copy of the description, so this one can be freed at once.
  pango_font_description_free(description);
  // Plain text only: snapshot strings are data, never markup.
  pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
  return layout_;
}

double PangoTextMeasurer::lineWidth(std::string_view text, const Font& font, bool italic) const {
  // Bounded, so a long-running host does not grow without end.
  constexpr std::size_t kMaxCachedWidths = 8192;
  constexpr std::size_t kMaxCachedLength = 256;
  // The key joins font, slant and text, since a change in any of them can change the width.
  std::string key = font.toJson().dump();
  key += italic ? "/i/" : "/r/";
  key += text;
  if (const auto found = widths_.find(key); found != widths_.end()) return found->second;
  PangoRectangle logical;
  pango_layout_get_extents(layoutFor(text, font, italic), nullptr, &logical);
  const double width = static_cast<double>(logical.width) / PANGO_SCALE;
  // Texts over 256 bytes are measured each time, which keeps the keys small.
  if (text.size() > kMaxCachedLength) return width;
  // A full map is emptied as a whole; later calls fill it again.
  if (widths_.size() >= kMaxCachedWidths) widths_.clear();
  widths_.emplace(std::move(key), width);
  return width;
}

FontMetrics PangoTextMeasurer::metrics(const Font& font) const {
  PangoLayout* layout = layoutFor("Ag", font, false);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return FontMetrics{
      .lineHeight = static_cast<double>(logical.height) / PANGO_SCALE,
      .ascent = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE};
}

}  // namespace platform
