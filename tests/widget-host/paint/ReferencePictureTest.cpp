#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include <pango/pangocairo.h>

#include "platform/toolkit/ViewArchive.h"
#include "tests/support/PngComparison.h"
#include "tests/support/TestSupport.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/paint/Renderer.h"
#include "widget-host/paint/WidgetPicture.h"
#include "widget-host/text/PangoTextMeasurer.h"
#include "widget-host/text/SymbolTable.h"

namespace platform {
namespace {

// The moment the extension's golden trees were built at; their live bars are drawn at it.
constexpr Date kTreeMoment(700000000.0);
// Per channel: room for anti-aliasing differences between runs of the same
// Cairo and Pango, none for a moved, recoloured or missing element.
constexpr int kTolerance = 24;
// Ink may pass a text's frame by a hair, as glyphs overhang their advance (an italic's last
// letter).
constexpr double kInkTolerance = 0.5;

std::filesystem::path treeDirectory() {
  return std::filesystem::path(testsupport::sourceDirectory()) / "tests" / "extension" / "expected";
}

View archivedTree(const std::string& name) {
  const auto text = testsupport::readFile((treeDirectory() / (name + ".json")).string());
  const auto decoded = decodeViewArchiveText(text);
  if (!decoded.view) throw std::runtime_error(name + ": " + decoded.error);
  return *decoded.view;
}

WidgetFamily familyOf(const std::string& treeName) {
  const std::pair<const char*, WidgetFamily> prefixes[] = {
      {"small", WidgetFamily::systemSmall},
      {"medium", WidgetFamily::systemMedium},
      {"large", WidgetFamily::systemLarge},
      {"circular", WidgetFamily::accessoryCircular},
      {"rectangular", WidgetFamily::accessoryRectangular},
      {"inline", WidgetFamily::accessoryInline}};
  for (const auto& [prefix, family] : prefixes) {
    if (treeName.rfind(prefix, 0) == 0) return family;
  }
  throw std::runtime_error("no family for " + treeName);
}

// A tree whose name ends in "-rtl" was built in a right-to-left language and is laid out so.
LayoutDirection directionOf(const std::string& treeName) {
  return treeName.size() > 4 && treeName.substr(treeName.size() - 4) == "-rtl"
             ? LayoutDirection::rightToLeft
             : LayoutDirection::leftToRight;
}

LayoutTree laidOutTree(const std::string& name, const TextMeasurer& measurer) {
  const WidgetFamily family = familyOf(name);
  return LayoutEngine(measurer).layoutWidget(
      archivedTree(name), family, DeviceGeometry::standard().family(family), directionOf(name));
}

Data picture(const std::string& name, int scale) {
  const PangoTextMeasurer measurer;
  const LayoutTree tree = laidOutTree(name, measurer);
  const FamilyGeometry& geometry = DeviceGeometry::standard().family(tree.family);
  Canvas canvas(tree.widgetSize, scale);
  CanvasCache wallpaper;
  if (geometry.isAccessory) paintWallpaper(canvas, Rect{{0, 0}, tree.widgetSize}, wallpaper);
  Renderer().paint(tree, geometry, kTreeMoment, canvas);
  return canvas.encodePNG();
}

TEST(ReferencePictureTest, RepresentativeWidgetsLookAsTheyDid) {
  for (const char* name :
       {"medium-playing-starred-badge", "large-queue-five", "small-no-artwork-paused",
        "large-japanese", "large-arabic-rtl", "medium-emoji"}) {
    SCOPED_TRACE(name);
    const Data picture = platform::picture(name, 2);
    EXPECT_TRUE(testsupport::matchesGoldenPng(
        picture,
        std::filesystem::path(testsupport::sourceDirectory()) / "tests/widget-host/paint/expected" /
            (std::string(name) + ".png"),
        kTolerance));
  }
}

TEST(ReferencePictureTest, EveryArchivedTreeDrawsAPictureOfItsFamilysSize) {
  const DeviceGeometry& device = DeviceGeometry::standard();
  std::size_t drawn = 0;
  for (const auto& file : std::filesystem::directory_iterator(treeDirectory())) {
    const std::string name = file.path().stem().string();
    SCOPED_TRACE(name);
    const WidgetFamily family = familyOf(name);
    const auto decoded =
        testsupport::decodePng(renderWidgetPNG(archivedTree(name), family, 3, kTreeMoment, device));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, static_cast<int>(device.family(family).widthPoints * 3));
    EXPECT_EQ(decoded->height, static_cast<int>(device.family(family).heightPoints * 3));
    // Not blank: a drawn widget has text, symbols and edges, so many distinct colours.
    std::set<std::uint32_t> colours;
    for (const auto& pixel : decoded->pixels) {
      colours.insert(static_cast<std::uint32_t>(pixel[0]) << 24 | pixel[1] << 16 | pixel[2] << 8 |
                     pixel[3]);
      if (colours.size() >= 64) break;
    }
    EXPECT_GE(colours.size(), 64u);
    ++drawn;
  }
  EXPECT_EQ(drawn, 21u);
}

void visitBoxes(const LayoutBox& box, const std::function<void(const LayoutBox&)>& visit) {
  visit(box);
  for (const LayoutBox& child : box.children) visitBoxes(child, visit);
}

TEST(ReferencePictureTest, EveryTextAndSymbolHasItsGlyphsAndKeepsItsInkInItsFrame) {
  const PangoTextMeasurer measurer;
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  configureTextContext(context);
  PangoLayout* layout = pango_layout_new(context);
  for (const auto& file : std::filesystem::directory_iterator(treeDirectory())) {
    const std::string name = file.path().stem().string();
    visitBoxes(laidOutTree(name, measurer).root, [&](const LayoutBox& box) {
      if (const auto* symbol = box.as<primitive::SymbolImage>();
          symbol && box.layer == LayoutBox::Layer::content) {
        SCOPED_TRACE(name + ": " + symbol->systemName);
        // A symbol the table lacks would be drawn as the placeholder.
        EXPECT_TRUE(SymbolTable::lookup(symbol->systemName));
        if (box.symbolInk) {
          EXPECT_GE(box.symbolInk->minX(), box.frame.minX() - kInkTolerance);
          EXPECT_LE(box.symbolInk->maxX(), box.frame.maxX() + kInkTolerance);
          EXPECT_GE(box.symbolInk->minY(), box.frame.minY() - kInkTolerance);
          EXPECT_LE(box.symbolInk->maxY(), box.frame.maxY() + kInkTolerance);
        }
      }
      if (!box.paragraph) return;
      SCOPED_TRACE(name + ": " + box.paragraph->text);
      shapeParagraph(layout, *box.paragraph);
      // A character no font of the chain has would be drawn as a hex box.
      EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
      PangoRectangle ink;
      pango_layout_get_extents(layout, &ink, nullptr);
      const double x = box.frame.minX() - paragraphOriginX(layout);
      const Rect inked{{x + static_cast<double>(ink.x) / PANGO_SCALE,
                        box.frame.minY() + static_cast<double>(ink.y) / PANGO_SCALE},
                       {static_cast<double>(ink.width) / PANGO_SCALE,
                        static_cast<double>(ink.height) / PANGO_SCALE}};
      EXPECT_GE(inked.minX(), box.frame.minX() - kInkTolerance) << inked << " in " << box.frame;
      EXPECT_LE(inked.maxX(), box.frame.maxX() + kInkTolerance) << inked << " in " << box.frame;
      EXPECT_GE(inked.minY(), box.frame.minY() - kInkTolerance) << inked << " in " << box.frame;
      EXPECT_LE(inked.maxY(), box.frame.maxY() + kInkTolerance) << inked << " in " << box.frame;
    });
  }
  g_object_unref(layout);
  g_object_unref(context);
}

TEST(ReferencePictureTest, RightToLeftTheLargeViewIsMirrored) {
  const PangoTextMeasurer measurer;
  const LayoutTree tree = laidOutTree("large-arabic-rtl", measurer);
  ASSERT_EQ(directionOf("large-arabic-rtl"), LayoutDirection::rightToLeft);
  const double middle = tree.widgetSize.width / 2;
  std::optional<Rect> artwork, star;
  std::vector<Rect> artists;
  visitBoxes(tree.root, [&](const LayoutBox& box) {
    if (box.layer != LayoutBox::Layer::content) return;
    if (box.as<primitive::BitmapImage>()) artwork = box.frame;
    if (box.as<primitive::Button>() &&
        box.environment.buttonIntent == "ToggleStarCurrentTrackIntent") {
      star = box.frame;
    }
    if (box.paragraph) {
      for (const char* artist : {"ليلى", "سامي", "The Lanterns"}) {
        if (box.paragraph->text == artist) artists.push_back(box.frame);
      }
    }
  });
  ASSERT_TRUE(artwork && star);
  EXPECT_GT(artwork->minX(), middle) << "the artwork at the right";
  EXPECT_LT(star->maxX(), middle) << "the star at the left";
  ASSERT_EQ(artists.size(), 3u);
  for (const Rect& artist : artists)
    EXPECT_LT(artist.maxX(), middle) << "the queue's artists at the left";
}

}  // namespace
}  // namespace platform
