/*
 * Decodes two folders of sample images with UIImage::fromData and checks that each file gives an
 * image of the right size or nothing at all. PNG sizes are read from the files' own headers, while
 * JPEG results come from a table keyed by file name. Both tests skip when their folder is absent,
 * hold stderr captured over the whole loop to prove the decoders print nothing, and count files at
 * the end so that an empty folder cannot pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/imaging/UIImage.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::Data;
using platform::UIImage;

// Gives nothing both when there is no corpora directory and when it lacks this folder; the callers
// turn either into a skip.
std::optional<std::filesystem::path> corpus(const std::string& name) {
  const auto root = testsupport::corporaDirectory();
  if (!root) return std::nullopt;
  const auto folder = std::filesystem::path(*root) / name;
  if (!std::filesystem::is_directory(folder)) return std::nullopt;
  return folder;
}

Data readData(const std::filesystem::path& path) {
  return Data::fromString(testsupport::readFile(path.string()));
}

// Reads four bytes, most significant first: 00 00 01 02 gives 1 * 256 + 2 = 258. The caller must
// know that offset + 4 bytes exist; here it is used only on files that have already decoded.
std::uint32_t bigEndianAt(const Data& data, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | data.bytes()[offset + i];
  return value;
}

TEST(ImageCorporaTest, PngSuiteDecodesValidFilesAtTheirSizeAndRefusesBrokenOnes) {
  const auto folder = corpus("pngsuite");
  if (!folder) GTEST_SKIP() << "PngSuite corpus not found beside the checkout (../shared/corpora)";

  int files = 0;
  // No ASSERTs until the capture ends: a second capture cannot start while one runs.
  testing::internal::CaptureStderr();
  for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(name);
    ++files;
    const Data data = readData(entry.path());
    const auto image = UIImage::fromData(data);
    // PngSuite's convention: names starting with 'x' are corrupt.
    if (name.front() == 'x') {
      EXPECT_EQ(image, std::nullopt);
      // Moves on to the next file instead of returning, since the capture has to be ended after
      // the loop.
      continue;
    }
    EXPECT_TRUE(image.has_value());
    // EXPECT_TRUE records a failure but carries on, so an empty image must be skipped before it is
    // dereferenced.
    if (!image) continue;
    // IHDR's width and height follow the signature and the chunk's length and type.
    EXPECT_EQ(image->width(), static_cast<int>(bigEndianAt(data, 16)));
    EXPECT_EQ(image->height(), static_cast<int>(bigEndianAt(data, 20)));
  }
  // Fetching the text also ends the capture, so stderr works normally again for whatever follows.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "decoders must stay silent";
  // A lower bound rather than an exact count: it catches a folder that is only partly filled.
  EXPECT_GT(files, 150);
}

// Each file has one of three outcomes: no row in the table is a failure, a row holding nullopt
// means the decoder must refuse it, and a row with a Size means it must decode to exactly that
// width and height.
TEST(ImageCorporaTest, JpegFilesGiveTheExpectedImageOrNothing) {
  const auto folder = corpus("jpeg");
  if (!folder) GTEST_SKIP() << "JPEG corpus not found beside the checkout (../shared/corpora)";

  struct Size {
    int width;
    int height;
  };
  // Warnings (cut or damaged entropy data) still give the image; fatal errors,
  // unsupported processes (lossless, 12-bit) and sizes over the header limits give nothing.
  const std::map<std::string, std::optional<Size>> expected = {
      {"jd-empty.jpg", std::nullopt},
      {"jd-missing-frame-image-1410.jpg", std::nullopt},
      {"jd-missing-sof.jpg", std::nullopt},
      {"jd-imagetestsuite-f012a4321f00f12af6b1eee7580ffb9c.jpg", std::nullopt},
      {"jd-missing-sos.jpg", std::nullopt},
      {"jd-max_size.jpg", std::nullopt},
      {"jd-null_height.jpg", std::nullopt},
      {"jd-invalid-dimensions.jpg", std::nullopt},
      {"jd-imagetestsuite-28968137f4fc75fbf56f16d7a7a8551a.jpg", std::nullopt},
      // 193x31423 from 613 bytes: over the side limit.
      {"jd-imagetestsuite-194531363df5b73f59c4c0517422f917.jpg", std::nullopt},
      {"jd-imagetestsuite-8a9cc8eeed66aeb423a91c44111d9450.jpg", std::nullopt},
      {"jd-imagetestsuite-21a84b8472f6d18f5bb5c0026e97cfaa.jpg", std::nullopt},
      {"jd-dc-predictor-overflow.jpg", Size{144, 144}},
      {"jd-derive-huffman-codes-overflow.jpg", std::nullopt},
      {"jd-invalid-prediction-shift.jpg", std::nullopt},
      {"jd-subtract-with-overflow.jpg", Size{546, 340}},
      {"jd-multiple-0xff-before-eoi.jpg", Size{640, 480}},
      {"jd-extraneous-data.jpg", Size{16, 16}},
      {"jd-partial_progressive.jpg", Size{4, 4}},
      {"jd-progressive-missing-ac.jpg", Size{8, 8}},
      {"jd-progressive-missing-dc.jpg", Size{8, 8}},
      {"jd-restarts.jpg", Size{33, 33}},
      {"jd-16bit-qtables.jpg", Size{1, 1}},
      {"jd-non-interleaved-mcu.jpg", Size{64, 16}},
      {"jd-icc_missing_chunk.jpeg", Size{1, 1}},
      {"jd-lossless-jpeg_lossless_sel1.jpg", std::nullopt},
      {"ljt-testorig.jpg", Size{227, 149}},
      {"ljt-testimgint.jpg", Size{227, 149}},
      {"ljt-testimgari.jpg", Size{227, 149}},
      {"ljt-monkey12.jpg", std::nullopt},
  };

  int files = 0;
  testing::internal::CaptureStderr();
  for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
    const std::string name = entry.path().filename().string();
    // Both spellings are needed, as the table also holds a ".jpeg" file.
    if (entry.path().extension() != ".jpg" && entry.path().extension() != ".jpeg") continue;
    SCOPED_TRACE(name);
    ++files;
    const auto row = expected.find(name);
    EXPECT_NE(row, expected.end()) << "no expectation for this file";
    // Without a row there is nothing to compare, and row must not be dereferenced at end().
    if (row == expected.end()) continue;
    const auto image = UIImage::fromData(readData(entry.path()));
    // Tests the optional inside the row, not the row itself: empty means that refusal is the
    // expected result.
    if (!row->second) {
      EXPECT_EQ(image, std::nullopt);
      continue;
    }
    EXPECT_TRUE(image.has_value());
    if (!image) continue;
    EXPECT_EQ(image->width(), row->second->width);
    EXPECT_EQ(image->height(), row->second->height);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "decoders must stay silent";
  // File names in a folder are unique and each was looked up above, so with no lookup failures an
  // equal count means that every row of the table had its file. A missing file would otherwise go
  // unnoticed.
  EXPECT_EQ(files, static_cast<int>(expected.size()));
}

}  // namespace
