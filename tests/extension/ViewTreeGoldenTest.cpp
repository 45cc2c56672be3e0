/*
 * Builds the widget views from fixed entries and compares their archived trees with JSON files in
 * the source tree. Most cases pass through bodyOf, which defers building until the loop calls it,
 * and then expectMatchesGolden, which encodes the tree and hands it to the golden helper. The
 * remaining tests read the goldens back, follow hostile-looking texts into the archive, and
 * compare views directly where artwork cannot be decoded or queue rows repeat. The fixture's fixed
 * clock applies to all of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "extension/views/ArtworkTile.h"
#include "extension/views/CircularAccessoryView.h"
#include "extension/views/InlineAccessoryView.h"
#include "extension/views/LargeNowPlayingView.h"
#include "extension/views/MediumNowPlayingView.h"
#include "extension/views/RectangularAccessoryView.h"
#include "extension/views/SmallNowPlayingView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StringTables.h"
#include "platform/toolkit/ViewArchive.h"
#include "tests/extension/ViewFixtures.h"
#include "tests/platform/imaging/ImageFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextGolden.h"

namespace melodrift {
namespace {

using namespace viewfixtures;
using platform::Properties;
using platform::View;

// Points into the source tree, not the build output, so rewriting the goldens changes the files
// kept beside the tests.
std::filesystem::path expectedDirectory() {
  return std::filesystem::path(testsupport::sourceDirectory()) / "tests" / "extension" / "expected";
}

// Compares the archived tree with expected/<name>.json, or rewrites it when updating goldens.
void expectMatchesGolden(const std::string& name, const View& view) {
  // Two-space indentation and one final newline are part of the golden's bytes. The read-back test
  // below builds its text the same way, so change both together.
  testsupport::expectMatchesTextGolden(expectedDirectory() / (name + ".json"),
                                       platform::encodeViewArchive(view).dump(2) + "\n");
}

// count must lie between 0 and 5, because it is added to a pointer into a five-element array with
// no check. queueOf(2) returns Salt Lines and Low Tide, copied out of the local array.
std::vector<UpcomingTrackSnapshot> queueOf(int count) {
  const UpcomingTrackSnapshot tracks[] = {
      {"Salt Lines", "The Lanterns"},  {"Low Tide", "Mira Okafor"}, {"Cinder Road", "Halvard"},
      {"Paper Moons", "The Lanterns"}, {"Northbound", "Ada Reyes"},
  };
  return {tracks, tracks + count};
}

// Holds a function instead of a finished view, so that the view is built inside the loop, under
// the row's trace and whatever the loop has put in force.
struct GoldenCase {
  std::string name;
  std::function<View()> build;
};

// The entry is captured by value, because callers pass temporaries that are gone by the time the
// function runs. FamilyView can be any type that is initialised from an entry in braces and has a
// body().
template <typename FamilyView>
std::function<View()> bodyOf(NowPlayingWidgetEntry entry) {
  return [entry] { return FamilyView{entry}.body(); };
}

class ViewTreeGoldenTest : public ::testing::Test {
 protected:
  // Constructed before each test body and destroyed after it. It matches the date makeEntry gives
  // its entries, so output that depends on the time is the same in each run.
  platform::ScopedFixedClock clock_{kNow};
};

TEST_F(ViewTreeGoldenTest, HomeScreenTreesMatchTheirGoldens) {
  const auto art = tinyArtworkPNG();
  // Gives a track that stood at 30 s when recorded, 10 s before kNow. A view that carries the
  // position forward arrives at 40 s of the default 200, one that does not shows 30, so the golden
  // tells them apart. The fields come in by value and the others pass through unchanged.
  const auto playingLive = [](SnapshotFields fields) {
    fields.isPlaying = true;
    fields.elapsed = 30;
    fields.updatedAt = kNow.addingTimeInterval(-10);
    return fields;
  };
  // The rows vary artwork, playing state, star, badge and queue length. A badge of "" and no badge
  // at all are separate inputs, as are an empty album and a filled one. Paused rows keep updatedAt
  // at kNow, so no time has passed since their snapshot.
  const GoldenCase cases[] = {
      {"small-artwork-playing",
       bodyOf<SmallNowPlayingView>(makeEntry(makeSnapshot(playingLive({})), art))},
      {"small-no-artwork-paused",
       bodyOf<SmallNowPlayingView>(makeEntry(makeSnapshot({.elapsed = 50})))},
      {"small-badge", bodyOf<SmallNowPlayingView>(
                          makeEntry(makeSnapshot(playingLive({.formatBadge = "Hi-Res"})), art))},
      {"medium-playing-starred-badge",
       bodyOf<MediumNowPlayingView>(makeEntry(
           makeSnapshot(playingLive({.isStarred = true, .formatBadge = "Lossless"})), art))},
      {"medium-paused-unstarred",
       bodyOf<MediumNowPlayingView>(makeEntry(makeSnapshot({.elapsed = 50, .formatBadge = ""})))},
      {"large-empty", bodyOf<LargeNowPlayingView>(makeEntry(NowPlayingWidgetSnapshot::empty()))},
      {"large-queue-five",
       bodyOf<LargeNowPlayingView>(makeEntry(
           makeSnapshot(playingLive({.upcomingTracks = queueOf(5), .formatBadge = "Dolby Atmos"})),
           art))},
      {"large-queue-two",
       bodyOf<LargeNowPlayingView>(makeEntry(makeSnapshot(
           {.album = "", .elapsed = 50, .isStarred = true, .upcomingTracks = queueOf(2)})))},
      {"large-queue-zero",
       bodyOf<LargeNowPlayingView>(makeEntry(makeSnapshot({.elapsed = 50, .formatBadge = "H"})))},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    expectMatchesGolden(row.name, row.build());
  }
}

TEST_F(ViewTreeGoldenTest, RecordsInOtherScriptsAndLanguagesMatchTheirGoldens) {
  const auto art = tinyArtworkPNG();
  // The two languages are paired with track data in the same script, while the emoji row leaves
  // language null. The Arabic queue mixes in Latin titles and artists, so one tree holds texts of
  // both directions.
  const struct {
    std::string name;
    const char* language;  // whose string tables are in force; none: untranslated
    std::function<View()> build;
  } cases[] = {
      {"large-japanese", "ja",
       bodyOf<LargeNowPlayingView>(makeEntry(
           makeSnapshot({.title = "夜明けのうた",
                         .artist = "東京ネオン楽団",
                         .album = "星空の下で",
                         .elapsed = 80,
                         .upcomingTracks = {{"さくら通り", "ミドリ"}, {"雨の駅", "カナタ"}},
                         .formatBadge = "ハイレゾ"}),
           art))},
      {"large-arabic-rtl", "ar",
       bodyOf<LargeNowPlayingView>(
           makeEntry(makeSnapshot({.title = "ليالي القاهرة",
                                   .artist = "فرقة النيل",
                                   .album = "أغاني الليل",
                                   .elapsed = 50,
                                   .isStarred = true,
                                   .upcomingTracks = {{"بحر بيروت", "ليلى"},
                                                      {"Desert Rose", "سامي"},
                                                      {"قمر", "The Lanterns"}},
                                   .formatBadge = "Hi-Res"}),
                     art))},
      {"medium-emoji", nullptr,
       bodyOf<MediumNowPlayingView>(makeEntry(makeSnapshot({.title = "Late Night Drive 🌙🚗",
                                                            .artist = "DJ Sunny ☀️🎧",
                                                            .isStarred = true,
                                                            .formatBadge = "🔥 Hot"}),
                                              art))},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Lasts for one iteration and must be created before row.build(), so that building and
    // encoding both run under the row's language. A null language installs empty tables
    // explicitly, so the row does not depend on what was in force before.
    platform::ScopedStringTables tables(
        row.language
            ? platform::StringTables::load(testsupport::binaryDirectory() + "/extension/locale",
                                           *platform::Locale::fromName(row.language))
            : platform::StringTables());
    expectMatchesGolden(row.name, row.build());
  }
}

// Three entries times three accessory views gives nine goldens, with names joined from both, such
// as "circular-paused-30-of-120". That entry stands at exactly a quarter of its duration.
TEST_F(ViewTreeGoldenTest, AccessoryTreesMatchTheirGoldens) {
  const struct {
    std::string name;
    NowPlayingWidgetEntry entry;
  } entries[] = {
      {"empty", makeEntry(NowPlayingWidgetSnapshot::empty())},
      {"paused-30-of-120", makeEntry(makeSnapshot({.elapsed = 30, .duration = 120}))},
      {"playing-live",
       makeEntry(makeSnapshot(
           {.isPlaying = true, .elapsed = 30, .updatedAt = kNow.addingTimeInterval(-10)}))},
  };
  for (const auto& row : entries) {
    // Built anew for each entry, since both the name and the captured entry depend on the outer
    // row.
    const GoldenCase cases[] = {
        {"circular-" + row.name, bodyOf<CircularAccessoryView>(row.entry)},
        {"rectangular-" + row.name, bodyOf<RectangularAccessoryView>(row.entry)},
        {"inline-" + row.name, bodyOf<InlineAccessoryView>(row.entry)},
    };
    for (const auto& golden : cases) {
      SCOPED_TRACE(golden.name);
      expectMatchesGolden(golden.name, golden.build());
    }
  }
}

// Every string an archive shows verbatim, and every interpolated argument, anywhere in the tree.
void collectVerbatimTexts(const Properties& node, std::vector<std::string>& texts) {
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      // Only string values under these two keys are taken. An object or array under the same key
      // is searched like any other value.
      if ((key == "verbatim" || key == "argument") && value.is_string()) {
        texts.push_back(value.get<std::string>());
      } else {
        collectVerbatimTexts(value, texts);
      }
    }
  } else if (node.is_array()) {
    // Elements are visited in order and texts appended as they are met, which the exact list
    // comparison for the large view relies on. Numbers, booleans, nulls and strings under other
    // keys match neither branch and add nothing.
    for (const auto& element : node) collectVerbatimTexts(element, texts);
  }
}

// What the host reads, written again, is the archive it read, byte for byte.
TEST_F(ViewTreeGoldenTest, EveryGoldenReadsBackAndWritesTheSameBytes) {
  // Walks the directory instead of a list of names, so a new golden is covered as soon as it is
  // written. Any other file put there would have to decode as an archive too.
  for (const auto& file : std::filesystem::directory_iterator(expectedDirectory())) {
    SCOPED_TRACE(file.path().filename().string());
    const std::string text = testsupport::readFile(file.path().string());
    const auto decoded = platform::decodeViewArchiveText(text);
    // Must be fatal, because the view is dereferenced next; the decoder's own error text goes into
    // the message.
    ASSERT_TRUE(decoded.view) << decoded.error;
    EXPECT_EQ(platform::encodeViewArchive(*decoded.view).dump(2) + "\n", text);
  }
}

TEST_F(ViewTreeGoldenTest, SnapshotTextsReachTheArchiveVerbatim) {
  // These strings hold markup, format specifiers, braces and a backslash followed by the letter n.
  // Any step that escaped, formatted or unescaped them would change them and break the comparisons
  // below.
  const std::string title = "<b>%@ & {x}";
  const std::string artist = "%s\\n%n {0} </span>";
  const auto entry = makeEntry(makeSnapshot({.title = title,
                                             .artist = artist,
                                             .album = "%1$@",
                                             .upcomingTracks = {{title, artist}},
                                             .formatBadge = "%d"}));
  const GoldenCase cases[] = {
      {"small", bodyOf<SmallNowPlayingView>(entry)},
      {"medium", bodyOf<MediumNowPlayingView>(entry)},
      {"large", bodyOf<LargeNowPlayingView>(entry)},
      {"rectangular", bodyOf<RectangularAccessoryView>(entry)},
      {"inline", bodyOf<InlineAccessoryView>(entry)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> texts;
    collectVerbatimTexts(platform::encodeViewArchive(row.build()), texts);
    // The match is on whole strings, so a title joined with other text into one string would not
    // be found.
    EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), artist), texts.end());
  }
  // The large view also shows the album, the badge and the queue row verbatim.
  std::vector<std::string> largeTexts;
  collectVerbatimTexts(platform::encodeViewArchive(LargeNowPlayingView{entry}.body()), largeTexts);
  // The order is badge, title, artist, album, then the queue row. The row reuses the same title
  // and artist, which is why both appear twice.
  EXPECT_EQ(largeTexts, (std::vector<std::string>{"%d", title, artist, "%1$@", title, artist}));
}

TEST_F(ViewTreeGoldenTest, NonImageArtworkLooksLikeNoArtwork) {
  const auto snapshot = makeSnapshot({});
  const auto without = makeEntry(snapshot);
  // Starts with the two bytes that open a JPEG, so a check of the signature alone would accept it;
  // only decoding shows that there is no image.
  const auto junk = makeEntry(snapshot, platform::Data::fromString("\xFF\xD8 not really a JPEG"));
  // Artwork that is present but has no bytes, as distinct from the entry above that has no
  // artwork.
  const auto empty = makeEntry(snapshot, platform::Data());
  for (const auto& entry : {junk, empty}) {
    // The size identifies the entry in a failure: 0 is the empty one.
    SCOPED_TRACE(entry.artworkData()->size());
    const ArtworkTileStyle style{
        .side = 104, .cornerRadius = 12, .placeholderFont = platform::Font::title2()};
    // Compared first for the tile alone, then inside two whole views, so a failure shows whether
    // the tile itself differs.
    EXPECT_EQ(artworkTile(entry, style), artworkTile(without, style));
    EXPECT_EQ(SmallNowPlayingView{entry}.body(), SmallNowPlayingView{without}.body());
    EXPECT_EQ(LargeNowPlayingView{entry}.body(), LargeNowPlayingView{without}.body());
  }
}

TEST_F(ViewTreeGoldenTest, AScanBombCoverShowsThePlaceholderWithinASecond) {
  const auto snapshot = makeSnapshot({});
  const auto without = makeEntry(snapshot);
  const auto bomb = makeEntry(snapshot, imagefixtures::scanBombJpeg(1024, 10'000));
  const ArtworkTileStyle style{
      .side = 104, .cornerRadius = 12, .placeholderFont = platform::Font::title2()};
  // A steady clock measures real elapsed time and is not shifted by changes to the system time.
  // The measured span includes building both tiles, the bomb's and the plain one.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(artworkTile(bomb, style), artworkTile(without, style));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(ViewTreeGoldenTest, QueueRowsWithEqualIdsAreAllKept) {
  const UpcomingTrackSnapshot repeated("Encore", "The Lanterns");
  // Four equal tracks go in and three rows are expected. Dropping equal ids would leave one row,
  // so three shows that the limit on rows applies and that repeats are not merged.
  const View body =
      LargeNowPlayingView{
          makeEntry(makeSnapshot({.upcomingTracks = {repeated, repeated, repeated, repeated}}))}
          .body();
  // The rows are reached by position: the fifth child of the body, then the second child of that
  // section. Adding or moving a child in the large view means updating these indices; at() throws
  // if the position does not exist.
  const View& queueSection = body.children().at(4);
  const View& rows = queueSection.children().at(1);
  const auto* forEach = rows.as<platform::primitive::ForEach>();
  // as() gives a null pointer when the node is of another kind; printing the node then shows what
  // was found in its place.
  ASSERT_NE(forEach, nullptr) << rows;
  EXPECT_EQ(forEach->ids, std::vector<std::string>(3, "Encore-The Lanterns"));
  EXPECT_EQ(rows.children().size(), 3u);
}

}  // namespace
}  // namespace melodrift
