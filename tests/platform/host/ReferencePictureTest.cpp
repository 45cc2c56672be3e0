/*
 * Draws the archived view trees of the extension tests to PNG and checks the pictures. Three of
 * them are compared pixel by pixel with stored references, within a tolerance; every tree in the
 * directory is checked for size and for not being blank. A tree's file name does double duty: it
 * locates the JSON and its prefix selects the widget family. All are drawn at one fixed moment, so
 * that live bars come out the same on each run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/host/geometry/DeviceGeometry.h"
#include "platform/host/paint/WidgetPicture.h"
#include "platform/toolkit/ViewArchive.h"
#include "tests/platform/host/PngComparison.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

// The moment the extension's golden trees were built at; their live bars are drawn at it.
constexpr Date kTreeMoment(700000000.0);
// Per channel: room for anti-aliasing differences between runs of the same
// Cairo and Pango, none for a moved, recoloured or missing element.
constexpr int kTolerance = 24;

std::filesystem::path treeDirectory() {
  return std::filesystem::path(testsupport::sourceDirectory()) / "tests" / "extension" / "expected";
}

View archivedTree(const std::string& name) {
  const auto text = testsupport::readFile((treeDirectory() / (name + ".json")).string());
  const auto decoded = decodeViewArchiveText(text);
  // The exception fails the running test with the tree's name and the decoder's message.
  if (!decoded.view) throw std::runtime_error(name + ": " + decoded.error);
  return *decoded.view;
}

WidgetFamily familyOf(const std::string& treeName) {
  const std::pair<const char*, WidgetFamily> prefixes[] = {
      {"small", WidgetFamily::systemSmall},           {"medium", WidgetFamily::systemMedium},
      {"large", WidgetFamily::systemLarge},           {"circular", WidgetFamily::accessoryCircular},
      {"rectangular", WidgetFamily::accessoryRectangular}, {"inline", WidgetFamily::accessoryInline}};
  for (const auto& [prefix, family] : prefixes) {
    // rfind with position 0 matches only at the start, so "medium-playing-starred-badge" gives
    // systemMedium.
    if (treeName.rfind(prefix, 0) == 0) return family;
  }
  // A file in the tree directory without a known prefix ends the test here instead of being
  // skipped.
  throw std::runtime_error("no family for " + treeName);
}

TEST(ReferencePictureTest, RepresentativeWidgetsLookAsTheyDid) {
  for (const char* name : {"medium-playing-starred-badge", "large-queue-five", "small-no-artwork-paused"}) {
    SCOPED_TRACE(name);
    const Data picture = renderWidgetPNG(archivedTree(name), familyOf(name), 2, kTreeMoment);
    EXPECT_TRUE(testsupport::matchesGoldenPng(
        picture, std::filesystem::path(testsupport::sourceDirectory()) / "tests/platform/host/expected" /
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
    // At scale 3, a medium widget of 338 × 158 points must give 1014 × 474 pixels.
    EXPECT_EQ(decoded->width, static_cast<int>(device.family(family).widthPoints * 3));
    EXPECT_EQ(decoded->height, static_cast<int>(device.family(family).heightPoints * 3));
    // Not blank: a drawn widget has text, symbols and edges, so many distinct colours.
    std::set<std::uint32_t> colours;
    for (const auto& pixel : decoded->pixels) {
      // Packs the four channels into one number, so opaque red becomes 0xFF0000FF. The first is
      // cast before the shift because a byte promoted to int would overflow into the sign bit at
      // 24 places.
      colours.insert(static_cast<std::uint32_t>(pixel[0]) << 24 | pixel[1] << 16 | pixel[2] << 8 | pixel[3]);
      if (colours.size() >= 64) break;
    }
    EXPECT_GE(colours.size(), 64u);
    ++drawn;
  }
  // Without a count, an empty directory would pass; adding or removing a tree means changing it.
  EXPECT_EQ(drawn, 18u);
}

}  // namespace
}  // namespace platform
