/*
 * Checks what EmbeddedArtwork reads out of real audio files, which TaggedAudio generates in a
 * temporary folder around a JPEG cover made in SetUp. The first test compares the bytes read with
 * the cover file's own, format by format. The second feeds the reader paths it must refuse, then
 * swaps the file behind one path and expects a new identity and new bytes from the same reader.
 */
#include "apps/mpris-bridge/EmbeddedArtwork.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/apps/mpris-bridge/TaggedAudio.h"

namespace melodrift {
namespace {

class EmbeddedArtworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::findProgram("ffmpeg"))
        << "ffmpeg is missing: run scripts/install-deps";
    cover_ = TaggedAudio::makeCover(root_.path() + "/cover.jpg");
  }
  testsupport::TemporaryDeviceRoot root_;
  std::string cover_;
};

TEST_F(EmbeddedArtworkTest, ReadsTheFrontCoverOfEachFormatAndNothingElse) {
  const auto coverBytes = platform::Data::fromString(testsupport::readFile(cover_));
  struct Row {
    const char* extension;
    bool embedsCover;
  };
  EmbeddedArtwork reader;
  int number = 0;
  for (const Row& row : {Row{"mp3", true}, Row{"flac", true}, Row{"m4a", true}, Row{"ogg", false},
                         Row{"mp3", false}}) {
    SCOPED_TRACE(std::string(row.extension) + (row.embedsCover ? " with a cover" : " without"));
    const TaggedAudio audio{"Tïtle",       "Ärtist",        "Älbum", ++number,
                            row.extension, row.embedsCover, 1};
    const auto reading = reader.read(audio.makeIn(root_.path(), cover_));
    // A file without a cover is no failure: problem stays empty and bytes is nullopt.
    EXPECT_EQ(reading.artwork.problem, "");
    if (row.embedsCover) {
      EXPECT_EQ(reading.artwork.bytes, coverBytes);
    } else {
      EXPECT_EQ(reading.artwork.bytes, std::nullopt);
    }
  }
}

TEST_F(EmbeddedArtworkTest, RefusesLinksAndNonAudioAndRemembersByIdentity) {
  const TaggedAudio audio{"Linked", "A", "B", 1, "mp3", true, 1};
  const std::string file = audio.makeIn(root_.path(), cover_);
  std::filesystem::create_symlink(file, root_.path() + "/link.mp3");
  EmbeddedArtwork reader;
  EXPECT_NE(reader.read(root_.path() + "/link.mp3").artwork.problem.find("symbolic link"),
            std::string::npos);
  EXPECT_NE(reader.read(cover_).artwork.problem.find("not an audio file"), std::string::npos);
  // For a folder, just the presence of a problem is checked, not its wording.
  EXPECT_NE(reader.read(root_.path()).artwork.problem, "");

  const auto first = reader.read(file);
  ASSERT_TRUE(first.artwork.bytes);
  // Rewritten in place with another cover: a new identity, read afresh.
  const std::string red = TaggedAudio::makeCover(root_.path() + "/red.jpg", "red");
  std::filesystem::create_directory(root_.path() + "/other");
  const std::string replaced = audio.makeIn(root_.path() + "/other", red);
  // The rename puts a different file under the unchanged path, so a reader that remembered by path
  // alone would still return the first cover here.
  std::filesystem::rename(replaced, file);
  const auto second = reader.read(file);
  EXPECT_NE(second.identity, first.identity);
  EXPECT_EQ(second.artwork.bytes, platform::Data::fromString(testsupport::readFile(red)));
}

}  // namespace
}  // namespace melodrift
