#include "widget-host/text/FontTable.h"

namespace platform {

double pointSize(const Font& font) {
  if (font.sizePoints()) return *font.sizePoints();
  // The platform's default sizes at the standard content size category.
  switch (font.textStyle().value_or(Font::TextStyle::body)) {
    case Font::TextStyle::largeTitle:
      return 34;
    case Font::TextStyle::title:
      return 28;
    case Font::TextStyle::title2:
      return 22;
    case Font::TextStyle::title3:
      return 20;
    case Font::TextStyle::headline:
      return 17;
    case Font::TextStyle::body:
      return 17;
    case Font::TextStyle::callout:
      return 16;
    case Font::TextStyle::subheadline:
      return 15;
    case Font::TextStyle::footnote:
      return 13;
    case Font::TextStyle::caption:
      return 12;
    case Font::TextStyle::caption2:
      return 11;
  }
  return 17;
}

Font::Weight effectiveWeight(const Font& font) {
  if (font.weightValue()) return *font.weightValue();
  // Headline is the one text style that is semibold by default.
  return font.textStyle() == Font::TextStyle::headline ? Font::Weight::semibold
                                                       : Font::Weight::regular;
}

}  // namespace platform
