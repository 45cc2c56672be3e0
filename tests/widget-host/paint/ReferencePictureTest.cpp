/*
 * Draws whole widgets from archived view trees and from the extension's own views, and holds them
 * against stored pictures, against a second way of painting them, or against the frames their
 * layout gave them. A tree's name decides how it is laid out: its beginning picks the widget
 * family and a "-rtl" ending the direction. From there the path is decoding, layout and painting,
 * done step by step where a test needs the boxes and through `WidgetRenderTree` or
 * `renderWidgetPNG` where it needs just the picture. Everything is drawn at one fixed moment,
 * without which live bars would differ from run to run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

#include <pango/pangocairo.h>

#include "extension/views/LargeNowPlayingView.h"
#include "extension/views/MediumNowPlayingView.h"
#include "platform/foundation/Clock.h"
#include "platform/toolkit/ViewArchive.h"
#include "tests/support/PngComparison.h"
#include "tests/support/TestSupport.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/geometry/LockScreenLayout.h"
#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/paint/GalleryPainter.h"
#include "widget-host/paint/GallerySheet.h"
#include "widget-host/paint/LockScreenWallpaper.h"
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
  // Throwing here fails the running test with the tree's name and the decoder's message, and keeps
  // the empty view from being dereferenced.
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
    // True when the name starts with the prefix. No prefix is the beginning of another, so the
    // order of the table does not matter. A name that fits none throws, so a tree added under a
    // new kind of name fails the tests that walk the directory.
    if (treeName.rfind(prefix, 0) == 0) return family;
  }
  throw std::runtime_error("no family for " + treeName);
}

// A tree whose name ends in "-rtl" was built in a right-to-left language and is laid out so.
LayoutDirection directionOf(const std::string& treeName) {
  // The length is checked first because `size() - 4` would wrap around for a shorter name and
  // `substr` would throw.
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
  // Painted before the widget, which goes on top of it. Home screen families get no wallpaper, so
  // the area outside their corners stays clear in the stored pictures.
  if (geometry.isAccessory) paintWallpaper(canvas, Rect{{0, 0}, tree.widgetSize}, wallpaper);
  Renderer().paint(tree, geometry, kTreeMoment, canvas);
  return canvas.encodePNG();
}

TEST(ReferencePictureTest, RepresentativeWidgetsLookAsTheyDid) {
  for (const char* name :
       {"medium-playing-starred-badge", "large-queue-five", "small-no-artwork-paused",
        "large-japanese", "large-arabic-rtl", "medium-emoji"}) {
    SCOPED_TRACE(name);
    // The qualified call is needed: the variable of the same name is already in scope in its own
    // initializer and hides the function.
    const Data picture = platform::picture(name, 2);
    EXPECT_TRUE(testsupport::matchesGoldenPng(
        picture,
        std::filesystem::path(testsupport::sourceDirectory()) / "tests/widget-host/paint/expected" /
            (std::string(name) + ".png"),
        kTolerance));
  }
}

// Visits a box before its children, and children in their stored order, so results collected by a
// visitor come out in tree order.
void visitBoxes(const LayoutBox& box, const std::function<void(const LayoutBox&)>& visit) {
  visit(box);
  for (const LayoutBox& child : box.children) visitBoxes(child, visit);
}

bool matchesReference(const Data& picture, const std::string& name) {
  return testsupport::matchesGoldenPng(picture,
                                       std::filesystem::path(testsupport::sourceDirectory()) /
                                           "tests/widget-host/paint/expected" / (name + ".png"),
                                       kTolerance);
}

TEST(ReferencePictureTest, TheModesAndTheTranslatedControlsLookAsTheyDid) {
  const DeviceGeometry& device = DeviceGeometry::standard();
  {
    SCOPED_TRACE("vibrant on the light wallpaper, where the lock screen puts it");
    const WidgetRenderTree tree(WidgetFamily::accessoryRectangular,
                                archivedTree("rectangular-playing-live"), device);
    const Rect place = LockScreenLayout::of(device, 3).rectangular;
    Canvas canvas(place.size, 2);
    {
      // The wallpaper is painted for the whole screen, shifted so that the part behind the
      // widget's place lands on this small canvas. The guard's scope has to end before the widget
      // is painted, or the widget would be shifted by the same amount.
      const CanvasStateGuard behind(canvas);
      canvas.translate(-place.minX(), -place.minY());
      paintLockScreenWallpaper(canvas, Size{device.screenWidthPoints, device.screenHeightPoints},
                               WallpaperAppearance::light);
    }
    // The backdrop is already on the canvas here, so the style says it is painted. The tinted case
    // below brings none of its own and asks for the wallpaper instead.
    tree.paint(kTreeMoment, canvas, PictureStyle(Backdrop::painted, RenderingMode::vibrant));
    EXPECT_TRUE(matchesReference(canvas.encodePNG(), "rectangular-playing-live-vibrant-light"));
  }
  {
    SCOPED_TRACE("tinted");
    const WidgetRenderTree tree(WidgetFamily::systemMedium,
                                archivedTree("medium-playing-starred-badge"), device);
    EXPECT_TRUE(matchesReference(
        tree.renderPNG(2, kTreeMoment, PictureStyle(Backdrop::wallpaper, RenderingMode::tinted)),
        "medium-playing-starred-badge-tinted"));
  }
  {
    SCOPED_TRACE("the controls in German, their titles on two lines where one is too short");
    // No widgets are added, so the picture shows the controls alone.
    GalleryContent content;
    for (const auto& [name, title, symbol] :
         {std::tuple{"playPauseControl", "Wiedergabe / Pause", "playpause.fill"},
          std::tuple{"skipNextControl", "Nächster Titel", "forward.fill"},
          std::tuple{"shuffleControl", "Zufallswiedergabe", "shuffle"}}) {
      content.controls.push_back({name, Label(LocalizedStringKey(title), symbol)});
    }
    EXPECT_TRUE(matchesReference(renderGalleryPNG(content, 2, kTreeMoment), "controls-german"));
  }
}

// The extension's own views (Arabic right to left, Japanese, emoji, covers,
// a live bar) on one sheet, in their modes and others, with German controls:
// the sheet a new gallery process paints in bands is the plain one.
TEST(ReferencePictureTest, TheExtensionsViewsPaintedInBandsAreThePlainSheet) {
  const std::pair<const char*, std::optional<RenderingMode>> shown[] = {
      {"small-artwork-playing", std::nullopt},
      {"medium-emoji", RenderingMode::tinted},
      {"large-arabic-rtl", std::nullopt},
      {"large-japanese", RenderingMode::vibrant},
      {"circular-playing-live", std::nullopt},
      {"rectangular-playing-live", RenderingMode::fullColor},
      {"inline-playing-live", std::nullopt}};
  GalleryContent content;
  // Runs parallel to `content.widgets` and `content.widgetModes`: the same index means the same
  // widget in all three, so they are filled together in one loop.
  std::vector<FamilyGeometry> geometries;
  for (const auto& [name, mode] : shown) {
    content.widgets.emplace_back(familyOf(name), archivedTree(name), DeviceGeometry::standard(),
                                 directionOf(name));
    content.widgetModes.push_back(mode);
    geometries.push_back(DeviceGeometry::standard().family(familyOf(name)));
  }
  content.controls = {
      {"playPauseControl", Label(LocalizedStringKey("Wiedergabe / Pause"), "playpause.fill")},
      {"shuffleControl", Label(LocalizedStringKey("Zufallswiedergabe"), "shuffle")}};
  for (const int scale : {2, 3}) {
    SCOPED_TRACE(scale);
    // The painter is made from geometries and controls alone, before it has seen a widget. It is
    // then handed the laid-out widgets one by one, in the sheet's order, and asked for the picture
    // last.
    GalleryPainter painter(geometries, content.controls, scale, kTreeMoment,
                           DeviceGeometry::standard());
    for (std::size_t i = 0; i < content.widgets.size(); ++i)
      painter.laidOut(content.widgets[i], content.widgetModes[i]);
    // The tolerance is 0: two ways of painting the same sheet have to agree to the last bit, at
    // both scales.
    EXPECT_TRUE(testsupport::pngsMatch(painter.picture(content),
                                       renderGalleryPNG(content, scale, kTreeMoment), 0,
                                       "extension-gallery-bands-" + std::to_string(scale)));
  }
}

TEST(ReferencePictureTest, ACutArabicTitleEndsWithItsEllipsisAgainstItsLastLetter) {
  // Fixed before the view is built, so that whatever reads the clock while the body is made gets
  // the moment the picture is drawn at.
  const platform::ScopedFixedClock clock(kTreeMoment);
  const View view =
      melodrift::MediumNowPlayingView{
          melodrift::NowPlayingWidgetEntry(
              kTreeMoment,
              melodrift::NowPlayingWidgetSnapshot("ليالي القاهرة الطويلة في الصيف الحار جدا",
                                                  "فرقة النيل", "", true, 30, 200, kTreeMoment,
                                                  false, {}, std::nullopt),
              std::nullopt)}
          .body();
  const WidgetRenderTree tree(WidgetFamily::systemMedium, view, DeviceGeometry::standard(),
                              LayoutDirection::rightToLeft);
  EXPECT_TRUE(matchesReference(tree.renderPNG(2, kTreeMoment), "medium-arabic-cut-rtl"));
}

TEST(ReferencePictureTest, TheQueuesRowsAreEquallyFarApartWhicheverScriptTheirTitlesAreIn) {
  const platform::ScopedFixedClock clock(kTreeMoment);
  const PangoTextMeasurer measurer;
  // The tops of the queue's titles, in whole device pixels at @3x.
  const auto rowTops = [&](const std::vector<melodrift::UpcomingTrackSnapshot>& queue) {
    const View view =
        melodrift::LargeNowPlayingView{
            melodrift::NowPlayingWidgetEntry(
                kTreeMoment,
                melodrift::NowPlayingWidgetSnapshot("Glass Harbour", "The Lanterns", "", true, 30,
                                                    200, kTreeMoment, false, queue, std::nullopt),
                std::nullopt)}
            .body();
    const LayoutTree tree = LayoutEngine(measurer).layoutWidget(view, WidgetFamily::systemLarge,
                                                                DeviceGeometry::standard().large);
    std::vector<long> tops;
    visitBoxes(tree.root, [&](const LayoutBox& box) {
      if (!box.paragraph) return;
      for (const auto& track : queue) {
        // Titles are matched by their full text, so artists and the playing track, "Glass
        // Harbour", are left out. Rounding after multiplying by 3 gives device pixels: a top at
        // 100.34 points counts as 301.
        if (box.paragraph->text == track.title()) tops.push_back(std::lround(box.frame.minY() * 3));
      }
    });
    return tops;
  };
  // The large view shows three rows: Latin beside each other script, and the others together.
  const std::vector<std::vector<melodrift::UpcomingTrackSnapshot>> queues{
      {{"Salt Lines", "The Lanterns"}, {"Low Tide", "Mira Okafor"}, {"Northbound", "Ada Reyes"}},
      {{"Salt Lines", "The Lanterns"}, {"ليالي القاهرة", "فرقة النيل"}, {"ทะเลยามค่ำ", "วงดนตรี"}},
      {{"夜の港の灯り", "港のバンド"}, {"Salt Lines", "The Lanterns"}, {"ทะเลยามค่ำ", "วงดนตรี"}},
      {{"ليالي القاهرة", "فرقة النيل"},
       {"夜の港の灯り", "港のバンド"},
       {"Low Tide", "Mira Okafor"}},
  };
  const std::vector<long> latin = rowTops(queues.front());
  // Without this, comparing rows could pass on empty lists, for instance if the titles were no
  // longer found. The comparisons below then require three rows of the other queues as well.
  ASSERT_EQ(latin.size(), 3u);
  for (const auto& queue : queues) {
    SCOPED_TRACE(queue[0].title() + ", " + queue[1].title() + ", " + queue[2].title());
    EXPECT_EQ(rowTops(queue), latin) << "rows as far apart as Latin ones, to the pixel";
  }
}

TEST(ReferencePictureTest, EveryArchivedTreeDrawsAPictureOfItsFamilysSize) {
  const DeviceGeometry& device = DeviceGeometry::standard();
  std::size_t drawn = 0;
  // Each entry of the directory is taken for a tree, so a file of another kind placed there makes
  // the test fail.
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
      // The first channel is widened before its shift because it would otherwise be promoted to a
      // signed int, which a value of 128 or more shifted by 24 does not fit. The other channels
      // shift by 16 at most and fit.
      colours.insert(static_cast<std::uint32_t>(pixel[0]) << 24 | pixel[1] << 16 | pixel[2] << 8 |
                     pixel[3]);
      // Stops as soon as the answer is known, since a picture at 3x has many pixels to go through.
      if (colours.size() >= 64) break;
    }
    EXPECT_GE(colours.size(), 64u);
    ++drawn;
  }
  // The count keeps the loop from passing on an empty or shortened directory. It has to be changed
  // together with the number of trees.
  EXPECT_EQ(drawn, 21u);
}

TEST(ReferencePictureTest, EveryTextAndSymbolHasItsGlyphsAndKeepsItsInkInItsFrame) {
  const PangoTextMeasurer measurer;
  // The default font map belongs to Pango and is not released here. The context and the layout are
  // owned by this test and released at its end.
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  configureTextContext(context);
  // One layout serves for all paragraphs and is refilled by `shapeParagraph` for each, so what is
  // read from it below concerns the last paragraph shaped.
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
      // Gives the ink in Pango units, PANGO_SCALE of them to a point, measured from the layout's
      // origin. The logical rectangle is not needed, hence the null.
      pango_layout_get_extents(layout, &ink, nullptr);
      // Taking the paragraph's own origin off the frame's left edge brings the ink into the
      // coordinates of the box, where it can be compared with the frame.
      const double x = box.frame.minX() - paragraphOriginX(layout);
      const Rect inked{{x + static_cast<double>(ink.x) / PANGO_SCALE,
                        box.frame.minY() + static_cast<double>(ink.y) / PANGO_SCALE},
                       {static_cast<double>(ink.width) / PANGO_SCALE,
                        static_cast<double>(ink.height) / PANGO_SCALE}};
      EXPECT_GE(inked.minX(), box.frame.minX() - kInkTolerance) << inked << " in " << box.frame;
      EXPECT_LE(inked.maxX(), box.frame.maxX() + kInkTolerance) << inked << " in " << box.frame;
      // Lines keep their text style's height whichever font draws them: a fallback font's
      // taller ink may pass above and below, as on the platform, by a part of a line.
      const double overflow =
          kInkTolerance + box.frame.size.height / box.paragraph->maxLines.value_or(1) / 3;
      EXPECT_GE(inked.minY(), box.frame.minY() - overflow) << inked << " in " << box.frame;
      EXPECT_LE(inked.maxY(), box.frame.maxY() + overflow) << inked << " in " << box.frame;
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
    // Boxes of other layers are skipped, so a picture or text used as a background or overlay is
    // not taken for the content looked for here.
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
  // Both are dereferenced below, so a tree in which either is not found has to end the test here.
  ASSERT_TRUE(artwork && star);
  // Comparing the left edge puts the whole artwork beyond the middle, not just its centre. The
  // star and the artists are compared by their right edges for the same reason.
  EXPECT_GT(artwork->minX(), middle) << "the artwork at the right";
  EXPECT_LT(star->maxX(), middle) << "the star at the left";
  ASSERT_EQ(artists.size(), 3u);
  for (const Rect& artist : artists)
    EXPECT_LT(artist.maxX(), middle) << "the queue's artists at the left";
}

}  // namespace
}  // namespace platform
