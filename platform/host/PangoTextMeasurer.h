#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <pango/pango.h>

#include "platform/host/TextMeasurer.h"

namespace platform {

// A new Pango description of a font in the text family, sized so that one
// Pango device unit is one point (the caller frees it).
PangoFontDescription* createTextFontDescription(const Font& font, bool italic);

// Measures with Pango and the Inter font, as the renderer draws.
class PangoTextMeasurer : public TextMeasurer {
 public:
  PangoTextMeasurer();
  ~PangoTextMeasurer() override;
  PangoTextMeasurer(const PangoTextMeasurer&) = delete;
  PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

  double lineWidth(std::string_view text, const Font& font, bool italic) const override;
  FontMetrics metrics(const Font& font) const override;

 private:
  PangoLayout* layoutFor(std::string_view text, const Font& font, bool italic) const;
  PangoContext* context_;
  PangoLayout* layout_;
  // Wrapping measures the same prefixes again and again; Pango is the slow part.
  mutable std::unordered_map<std::string, double> widths_;
};

}  // namespace platform
