/*
 * Checks the colours that widgets and lock screen controls end up with when they are drawn in a
 * rendering mode other than full colour. The first tests feed single premultiplied pixels through
 * the recolouring and compare the straight colours that come out. The next ones derive a tone from
 * the wallpaper behind a place, then draw real pictures in that tone, with the views and controls
 * coming from an extension client, and measure text contrast pixel by pixel. Pictures and
 * wallpaper must be drawn at the same scale, because the legibility check maps a picture's pixel
 * to the wallpaper's by an offset alone. The last test covers how control titles wrap and where
 * they are cut.
 */
#include "widget-host/paint/RenderingMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/StringTables.h"
#include "platform/imaging/UIImage.h"
#include "shared/NowPlayingWidgetSnapshot.h"
#include "shared/NowPlayingWidgetStore.h"
#include "tests/support/TestSupport.h"
#include "widget-host/geometry/LockScreenLayout.h"
#include "widget-host/layout/LayoutEngine.h"
#include "widget-host/paint/ColorContrast.h"
#include "widget-host/paint/LockScreenWallpaper.h"
#include "widget-host/paint/VibrantTone.h"
#include "widget-host/paint/WidgetPicture.h"
#include "widget-host/paint/WidgetRenderTree.h"
#include "widget-host/process/ExtensionClient.h"
#include "widget-host/text/PangoTextMeasurer.h"

namespace platform {
namespace {

// The lowest contrast ratio a text may have against what lies behind it. Ratios run from 1 for
// equal colours to 21 for black on white.
constexpr double kTextContrast = 4.5;
const WallpaperAppearance kWallpapers[] = {WallpaperAppearance::dark, WallpaperAppearance::light};

// A pixel's straight colour, from a premultiplied ARGB32 value.
RGBAColor straight(std::uint32_t value) {
  // Alpha is the divisor below, so a fully transparent pixel returns early. Its colour is lost
  // anyway, since premultiplying by zero leaves zeros in the channels.
  const double a = (value >> 24) / 255.0;
  if (a == 0) return {0, 0, 0, 0};
  return {((value >> 16) & 0xFF) / 255.0 / a, ((value >> 8) & 0xFF) / 255.0 / a,
          (value & 0xFF) / 255.0 / a, a};
}

// Takes straight bytes and an alpha from 0 to 1, and packs them with alpha in the top byte. White
// at 0.6 gives 153 in all four bytes, 0x99999999. As alpha is rounded the same way as the
// channels, no channel can exceed it.
std::uint32_t premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, double alpha) {
  const auto scaled = [alpha](std::uint8_t c) {
    return static_cast<std::uint32_t>(std::lround(c * alpha));
  };
  return static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24 | scaled(r) << 16 |
         scaled(g) << 8 | scaled(b);
}

// How coloured a colour looks: 0 for a grey, 1 for a pure primary.
double chroma(const RGBAColor& color) {
  // Expects straight channels: premultiplied ones would shrink the result along with the alpha.
  // For example 0.1, 0.12, 0.14 gives 0.04, nearly grey.
  return std::max({color.red, color.green, color.blue}) -
         std::min({color.red, color.green, color.blue});
}

TEST(RenderingModeTest, NamesReadBackAndEachFamilyHasItsOwnMode) {
  for (const RenderingMode mode :
       {RenderingMode::fullColor, RenderingMode::vibrant, RenderingMode::tinted}) {
    EXPECT_EQ(renderingModeFromString(toString(mode)), mode);
  }
  // Names match by exact case, and an unknown or empty one gives no mode rather than falling back
  // to a default.
  EXPECT_FALSE(renderingModeFromString("Vibrant"));
  EXPECT_FALSE(renderingModeFromString(""));
  const DeviceGeometry& device = DeviceGeometry::standard();
  EXPECT_EQ(defaultRenderingMode(device.rectangular), RenderingMode::vibrant);
  EXPECT_EQ(defaultRenderingMode(device.medium), RenderingMode::fullColor);
}

// The tone's colour replaces the pixel's, and the pixel's lightness survives as alpha. The
// expected level is the alpha raised by half, at most 1, times the luminance: 0.6 white gives 0.9,
// and grey 128 at half alpha gives 0.75 × 128 / 255, about 0.38. Luminance here is a weighted sum
// of the channels as stored, without linearising them, which is why red comes out at its bare
// weight, 0.2126.
TEST(RenderingModeTest, VibrantDrawsOneToneAsStrongAsEachPixelIsLight) {
  const RGBAColor tone{0.1, 0.12, 0.14, 1};
  struct Row {
    const char* what;
    std::uint32_t pixel;
    double level;  // the tone's alpha that comes out
  };
  const Row rows[] = {
      {"white text", premultiplied(255, 255, 255, 1), 1},
      {"secondary text (0.6 white) keeps 0.9", premultiplied(255, 255, 255, 0.6), 0.9},
      {"a track (0.2 white) stays weak", premultiplied(255, 255, 255, 0.2), 0.3},
      {"black is nothing", premultiplied(0, 0, 0, 1), 0},
      {"a saturated red, by its luminance", premultiplied(255, 0, 0, 1), 0.2126},
      {"a half-transparent grey: its alpha raised, its luminance kept",
       premultiplied(128, 128, 128, 0.5), 0.75 * 128 / 255.0},
      {"nothing stays nothing", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::uint32_t pixel = row.pixel;
    recolourRow(ModeColors::vibrant(tone), &pixel, 1);
    const RGBAColor out = straight(pixel);
    // Both the input and the output are rounded to bytes, so two steps of 255 are allowed.
    EXPECT_NEAR(out.alpha, row.level, 2.0 / 255);
    // A faint pixel holds too few steps to give its colour back. At level 0.2126 alpha is about
    // 54, so one step of a channel is already worth about 0.02 of straight colour; at level 0
    // there is no colour at all.
    if (row.level > 0.1) {
      EXPECT_NEAR(out.red, tone.red, 0.03);
      EXPECT_NEAR(out.blue, tone.blue, 0.03);
    }
  }
}

TEST(RenderingModeTest, TintedIsMonochromeByLuminanceKeepingAlpha) {
  const RGBAColor accent = RGBAColor::fromBytes(0x0A, 0x84, 0xFF);
  const ModeColors tinted = ModeColors::tinted(accent);
  // Black and white are the two ends of the tinted scale, red is a hue that must give way to the
  // accent's, and the last pixel tests that alpha passes through.
  std::uint32_t row[] = {premultiplied(0, 0, 0, 1), premultiplied(255, 255, 255, 1),
                         premultiplied(255, 0, 0, 1), premultiplied(255, 255, 255, 0.5)};
  recolourRow(tinted, row, 4);
  const RGBAColor black = straight(row[0]), white = straight(row[1]), red = straight(row[2]),
                  half = straight(row[3]);
  EXPECT_LT(relativeLuminance(black), 0.02) << "black stays a dark shade of the accent";
  EXPECT_GT(relativeLuminance(white), 0.6) << "white becomes a light shade of it";
  // The accent has far more blue than red, so blue above red shows that even the two ends carry
  // its hue and are not plain greys.
  EXPECT_GT(black.blue, black.red);
  EXPECT_GT(white.blue, white.red);
  // Red lies between the two, at its luminance, in the accent's hue.
  EXPECT_GT(relativeLuminance(red), relativeLuminance(black));
  EXPECT_LT(relativeLuminance(red), relativeLuminance(white));
  EXPECT_GT(red.blue, red.red);
  EXPECT_NEAR(half.alpha, 0.5, 0.01);
  EXPECT_EQ(ModeColors::tinted().color, accent) << "the host's accent by default";
}

// Where the wallpaper is neither light nor dark no tone can reach the contrast the tone aims at,
// but one of black and white still reaches a text's.
TEST(RenderingModeTest, TheToneReadsEverywhereOnEveryWallpaperAndIsFarFromSaturated) {
  for (const std::string& name : DeviceGeometry::names()) {
    const DeviceGeometry& device = *DeviceGeometry::named(name);
    const LockScreenLayout layout = LockScreenLayout::of(device, 3);
    // The places differ in height on the screen, so each can have another part of the wallpaper
    // behind it and needs a tone of its own.
    std::vector<Rect> places{layout.dateLine, layout.clock, layout.circular, layout.rectangular};
    places.insert(places.end(), layout.controls.begin(), layout.controls.end());
    for (const WallpaperAppearance wallpaper : kWallpapers) {
      for (const Rect& place : places) {
        SCOPED_TRACE(name + " " + std::string(toString(wallpaper)));
        const BackdropColors behind = lockScreenBackdrop(
            Size{device.screenWidthPoints, device.screenHeightPoints}, place, wallpaper);
        const RGBAColor tone = vibrantTone(behind);
        // The backdrop is a range of colours, so the tone is judged by the worse of its two
        // extremes.
        const double contrast =
            std::min(contrastRatio(tone, behind.darkest), contrastRatio(tone, behind.lightest));
        EXPECT_GE(contrast, kTextContrast);
        // The strict comparison leaves out the controls themselves, which lie at the first
        // control's height. They are held to the text contrast above, while places higher up on
        // the light wallpaper must reach the tone's own aim.
        if (wallpaper == WallpaperAppearance::light && place.minY() < layout.controls[0].minY()) {
          EXPECT_GE(contrast, kVibrantToneContrast) << "the accessories' rows reach the aim";
        }
        EXPECT_LT(chroma(tone), 0.05) << tone;
      }
    }
  }
  // Light over dark, dark over light.
  const RGBAColor night = RGBAColor::fromBytes(0x10, 0x18, 0x30);
  const RGBAColor day = RGBAColor::fromBytes(0xC0, 0xD8, 0xF0);
  EXPECT_GT(relativeLuminance(vibrantTone(BackdropColors::of({night}))), 0.7);
  EXPECT_LT(relativeLuminance(vibrantTone(BackdropColors::of({day}))), 0.05);
}

// A lock screen as the page shows it: the wallpaper, and over it each picture drawn as the page
// asks for it, transparent in the tone for its place.
struct LockScreenPicture {
  std::unique_ptr<Canvas> wallpaper;
  std::unique_ptr<Canvas> picture;
  // In points of the screen. The picture has its own origin at zero, so this is what has to be
  // added to find the wallpaper behind one of its pixels.
  Rect place;
};

// Pixels per point, for the canvases as well as for turning text frames into pixel ranges.
constexpr double kScale = 2;

// Every text of the picture (its text frames, in points of the picture) reaches the contrast
// against the wallpaper behind it: its strongest pixels, composited, against the wallpaper there.
void expectTextsLegible(const LockScreenPicture& drawn, const std::vector<Rect>& texts) {
  for (const Rect& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    // The start is rounded down and the end up, so pixels partly covered by the frame are
    // included. A frame from 10.25 to 20.25 points covers pixels 20 up to, but not including, 41.
    const int x0 = static_cast<int>(text.minX() * kScale),
              x1 = static_cast<int>(std::ceil(text.maxX() * kScale));
    const int y0 = static_cast<int>(text.minY() * kScale),
              y1 = static_cast<int>(std::ceil(text.maxY() * kScale));
    // A frame rounded outwards can reach past the canvas, so coordinates are clamped and such a
    // pixel reads as the nearest edge pixel.
    const auto at = [&](const Canvas& canvas, int x, int y) {
      return canvas.pixel(std::clamp(x, 0, canvas.pixelWidth() - 1),
                          std::clamp(y, 0, canvas.pixelHeight() - 1));
    };
    int strongest = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        strongest = std::max<int>(strongest, at(*drawn.picture, x, y)[3]);
    // Also catches an empty range, which would otherwise leave the contrast at its starting value
    // of 21 and pass. A failure here leaves this function but not the calling test.
    ASSERT_GT(strongest, 128) << "the text is drawn";
    double weakest = 21;
    const int offsetX = static_cast<int>(std::lround(drawn.place.minX() * kScale));
    const int offsetY = static_cast<int>(std::lround(drawn.place.minY() * kScale));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const auto ink = at(*drawn.picture, x, y);
        // Antialiased edges are blends that are weak by nature, so the check keeps to pixels
        // within 5% of the strongest alpha. With a strongest of 200, those below 190 are skipped.
        if (ink[3] < strongest * 0.95) continue;
        const auto wall = at(*drawn.wallpaper, x + offsetX, y + offsetY);
        const RGBAColor under = RGBAColor::fromBytes(wall[0], wall[1], wall[2]);
        // The ink is partly transparent, so its contrast is that of the blend seen on screen, not
        // of the ink's own colour.
        const RGBAColor seen =
            composited(RGBAColor::fromBytes(ink[0], ink[1], ink[2], ink[3] / 255.0), under);
        weakest = std::min(weakest, contrastRatio(seen, under));
      }
    }
    EXPECT_GE(weakest, kTextContrast);
  }
}

// Walks the tree depth first and appends to the given list. Frames are taken as they stand, with
// no parent's origin added, and paragraphs outside the content layer are left out.
void collectTextFrames(const LayoutBox& box, std::vector<Rect>& frames) {
  if (box.paragraph && box.layer == LayoutBox::Layer::content) frames.push_back(box.frame);
  for (const LayoutBox& child : box.children) collectTextFrames(child, frames);
}

// The locale and the device root reach the extension through its environment, so a client speaks
// one locale and each further locale needs a new client.
ExtensionClient extensionIn(const std::string& locale,
                            const testsupport::TemporaryDeviceRoot& root) {
  ExtensionClient::Options options;
  options.executable = testsupport::binaryDirectory() + "/extension/melodrift-widget";
  options.environment = {{"MELODRIFT_DEVICE_ROOT", root.path()}, {kLocaleVariable, locale}};
  return ExtensionClient(std::move(options));
}

TEST(RenderingModeTest, EveryLockScreenTextReadsOnBothWallpapersAndNoPixelIsSaturated) {
  testsupport::TemporaryDeviceRoot root;
  // Emoji and a coloured heart: a phone draws them in the one tone too.
  melodrift::NowPlayingWidgetStore::save(
      melodrift::NowPlayingWidgetSnapshot("Sunrise 🌅 Drive", "The Artist ❤️", "", true, 30, 200,
                                          Date::now(), false, {}, std::nullopt));
  for (const char* locale : {"en_GB", "de_DE"}) {
    ExtensionClient client = extensionIn(locale, root);
    const auto controls = client.controls();
    ASSERT_TRUE(controls) << controls.error;
    for (const std::string& name : DeviceGeometry::names()) {
      const DeviceGeometry& device = *DeviceGeometry::named(name);
      const Size screen{device.screenWidthPoints, device.screenHeightPoints};
      // The layout is made for as many controls as the extension reports, which the indexing of
      // its control places further down relies on.
      const LockScreenLayout layout = LockScreenLayout::of(device, controls.value->size());
      for (const WallpaperAppearance wallpaper : kWallpapers) {
        SCOPED_TRACE(std::string(locale) + " " + name + " " + std::string(toString(wallpaper)));
        // The wallpaper is painted once for each combination of device and appearance, then lent
        // to one picture after another by moving the pointer.
        auto wall = std::make_unique<Canvas>(screen, kScale);
        paintLockScreenWallpaper(*wall, screen, wallpaper);
        for (const WidgetFamily family :
             {WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline}) {
          SCOPED_TRACE(std::string(toString(family)));
          const auto timeline = client.timeline("NowPlayingWidget", family);
          ASSERT_TRUE(timeline && !timeline.value->entries.empty());
          const auto view = client.view("NowPlayingWidget", family, timeline.value->entries.front(),
                                        ExtensionDisplay::of(device.family(family), 3));
          ASSERT_TRUE(view) << view.error;
          const WidgetRenderTree tree(family, *view.value, device);
          // The inline accessory sits in the date's line; the page asks its tone for that line.
          const Rect place =
              family == WidgetFamily::accessoryInline
                  ? Rect{{(screen.width - tree.geometry().widthPoints) / 2, layout.dateLine.minY()},
                         {tree.geometry().widthPoints, tree.geometry().heightPoints}}
                  : layout.rectangular;
          const Rect toneFrom = family == WidgetFamily::accessoryInline ? layout.dateLine : place;
          LockScreenPicture drawn{
              nullptr, std::make_unique<Canvas>(tree.layout().widgetSize, kScale), place};
          tree.paint(Date::now(), *drawn.picture,
                     PictureStyle(Backdrop::transparent, std::nullopt,
                                  lockScreenBackdrop(screen, toneFrom, wallpaper)));
          drawn.wallpaper = std::move(wall);
          std::vector<Rect> texts;
          collectTextFrames(tree.layout().root, texts);
          ASSERT_FALSE(texts.empty());
          expectTextsLegible(drawn, texts);
          // Hands the wallpaper back for the next family and for the controls. Without this the
          // next picture would be checked against a null canvas.
          wall = std::move(drawn.wallpaper);
          for (int y = 0; y < drawn.picture->pixelHeight(); ++y) {
            for (int x = 0; x < drawn.picture->pixelWidth(); ++x) {
              const auto p = drawn.picture->pixel(x, y);
              if (p[3] < 32) continue;  // too faint for its colour to be read back
              ASSERT_LT(chroma(RGBAColor::fromBytes(p[0], p[1], p[2])), 0.08) << x << "," << y;
            }
          }
        }
        for (std::size_t i = 0; i < controls.value->size(); ++i) {
          const Rect place = layout.controls[i];
          CanvasCache kept;
          const Data png =
              renderControlPNG(controls.value->at(i).label, kScale, kept, device,
                               PictureStyle(Backdrop::transparent, std::nullopt,
                                            lockScreenBackdrop(screen, place, wallpaper)));
          const auto image = UIImage::fromData(png);
          ASSERT_TRUE(image);
          LockScreenPicture drawn{std::move(wall), std::make_unique<Canvas>(place.size, kScale),
                                  place};
          // The control arrives as an encoded PNG, so it is decoded and drawn on a canvas of the
          // same scale to make its pixels readable in the way the widget's are.
          drawn.picture->drawImage(CanvasImage(*image), Rect{{0, 0}, place.size}, std::nullopt);
          // The title starts below the button and the gap. Checking from there to the bottom of
          // the place keeps the button's strong pixels from being taken for the text's.
          const double titleTop =
              device.control.buttonDiameterPoints + device.control.labelGapPoints;
          expectTextsLegible(
              drawn, {Rect{{0, titleTop}, {place.size.width, place.size.height - titleTop}}});
          wall = std::move(drawn.wallpaper);
        }
      }
    }
  }
}

TEST(RenderingModeTest, ControlTitlesWrapToTwoLinesBeforeTheyAreCut) {
  testsupport::TemporaryDeviceRoot root;
  const PangoTextMeasurer measurer;
  for (const char* locale : {"de_DE", "fr_FR", "es_ES", "ja_JP", "ar_EG", "he_IL", "en_GB"}) {
    ExtensionClient client = extensionIn(locale, root);
    const auto controls = client.controls();
    ASSERT_TRUE(controls) << controls.error;
    for (const std::string& name : DeviceGeometry::names()) {
      for (const ExtensionControl& control : *controls.value) {
        const TextParagraph title =
            controlTitle(control.label, DeviceGeometry::named(name)->control, measurer);
        SCOPED_TRACE(std::string(locale) + " " + name + ": " + title.text);
        // Whole words on each line: the lines, each trimmed, joined by blanks, are the title.
        std::string shown;
        // Putting a blank between lines exposes a word broken in the middle: "Wieder" and "gabe"
        // would join as "Wieder gabe" and differ from the title. An added ellipsis would differ
        // too, and a title without blanks has to fit on one line.
        for (const TextLayoutLine& line : measurer.layout(title).lines) {
          std::string text = line.text;
          while (!text.empty() && text.back() == ' ') text.pop_back();
          shown += (shown.empty() ? "" : " ") + text;
        }
        EXPECT_EQ(shown, title.text);
      }
    }
  }
  // A title longer than two lines is still cut, on its second line.
  const TextParagraph longTitle = controlTitle(
      Label(LocalizedStringKey("Wiedergabe Zufallswiedergabe Nächster Titel"), "shuffle"),
      DeviceGeometry::standard().control, measurer);
  const TextLayout cut = measurer.layout(longTitle);
  // Stops the test on a wrong count, so the last line read next is known to exist and to be the
  // second.
  ASSERT_EQ(cut.lines.size(), 2u);
  EXPECT_NE(cut.lines.back().text.find(kEllipsis), std::string::npos);
}

}  // namespace
}  // namespace platform
