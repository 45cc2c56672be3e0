#include "shared/NowPlayingWidgetStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using namespace std::string_literals;
using Members = std::vector<std::pair<std::string, std::string>>;

// The members of a valid record as raw JSON text, in the writer's order.
Members validMembers() {
  return {
      {"title", R"("Song")"},
      {"artist", R"("Band")"},
      {"album", R"("")"},
      {"isPlaying", "true"},
      {"elapsed", "12.5"},
      {"duration", "200"},
      {"updatedAt", "700000000.25"},
      {"isStarred", "false"},
      {"upcomingTracks", R"([{"title":"Next","artist":"Other"}])"},
      {"formatBadge", R"("Hi-Res")"},
  };
}

const NowPlayingWidgetSnapshot kValid("Song", "Band", "", true, 12.5, 200,
                                      platform::Date(700000000.25), false,
                                      {UpcomingTrackSnapshot("Next", "Other")}, "Hi-Res");

std::string record(const Members& members) {
  std::string text = "{";
  for (const auto& [key, value] : members) {
    if (text.size() > 1) text += ",";
    text += "\"" + key + "\":" + value;
  }
  return text + "}";
}

Members without(std::string_view key) {
  auto members = validMembers();
  std::erase_if(members, [&](const auto& member) { return member.first == key; });
  return members;
}

Members with(std::string_view key, std::string value) {
  auto members = validMembers();
  for (auto& member : members) {
    if (member.first == key) member.second = std::move(value);
  }
  return members;
}

class NowPlayingWidgetStoreTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::FileManager::defaultManager().overrideApplicationGroups(std::nullopt);
  }
  static platform::UserDefaults suite() {
    auto defaults = platform::UserDefaults::initWithSuiteName(NowPlayingWidgetStore::appGroup());
    EXPECT_TRUE(defaults);
    return std::move(*defaults);
  }
  static void storeBytes(const std::string& bytes) {
    suite().setObject(platform::Data::fromString(bytes), NowPlayingWidgetStore::kSnapshotKey);
  }
  static std::optional<platform::Data> storedBytes() {
    return suite().dataForKey(NowPlayingWidgetStore::kSnapshotKey);
  }
  testsupport::TemporaryDeviceRoot root;
};

TEST_F(NowPlayingWidgetStoreTest, UnusableRecordsReadAsEmpty) {
  struct Row {
    std::string name;
    std::string bytes;
    bool storedAsText = false;
  };
  std::vector<Row> rows;
  for (const auto& [key, value] : validMembers()) {
    if (key == "formatBadge") continue;
    rows.push_back({key + " missing", record(without(key))});
    rows.push_back({key + " null", record(with(key, "null"))});
  }
  const std::string truncated = record(validMembers());
  rows.insert(
      rows.end(),
      {
          {"isPlaying 1", record(with("isPlaying", "1"))},
          {"isStarred \"false\"", record(with("isStarred", R"("false")"))},
          {"updatedAt as a date string", record(with("updatedAt", R"("2023-03-14T10:00:00Z")"))},
          {"elapsed as a string", record(with("elapsed", R"("12.5")"))},
          {"title as a number", record(with("title", "5"))},
          {"formatBadge 5", record(with("formatBadge", "5"))},
          {"track without artist", record(with("upcomingTracks", R"([{"title":"Next"}])"))},
          {"track artist null", record(with("upcomingTracks", R"([{"title":"N","artist":null}])"))},
          {"track not an object", record(with("upcomingTracks", R"(["Next"])"))},
          {"upcomingTracks an object",
           record(with("upcomingTracks", R"({"title":"N","artist":"A"})"))},
          {"top-level array", "[" + record(validMembers()) + "]"},
          {"truncated", truncated.substr(0, truncated.size() - 5)},
          {"empty bytes", ""},
          {"invalid UTF-8 in a string", record(with("title", "\"So\xC3\x28ng\""))},
          {"1e400", record(with("elapsed", "1e400"))},
          {"raw NUL byte after the record", record(validMembers()) + "\0"s},
          {"raw NUL byte in a string", record(with("title", "\"So\0ng\""s))},
          {"stored as text", record(validMembers()), true},
      });
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.storedAsText) {
      suite().setObject(row.bytes, NowPlayingWidgetStore::kSnapshotKey);
    } else {
      storeBytes(row.bytes);
    }
    EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
  }
  suite().removeObjectForKey(NowPlayingWidgetStore::kSnapshotKey);
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
}

TEST_F(NowPlayingWidgetStoreTest, ReadsRecordsInEveryAcceptedShape) {
  const auto withoutBadge = [] {
    return NowPlayingWidgetSnapshot("Song", "Band", "", true, 12.5, 200,
                                    platform::Date(700000000.25), false,
                                    {UpcomingTrackSnapshot("Next", "Other")}, std::nullopt);
  };
  auto reversed = validMembers();
  std::reverse(reversed.begin(), reversed.end());
  auto duplicated = validMembers();
  duplicated.push_back({"title", R"("Later")"});
  duplicated.push_back({"upcomingTracks", "[]"});
  auto unknown = with("upcomingTracks", R"([{"title":"Next","rating":5,"artist":"Other"}])");
  unknown.insert(unknown.begin() + 3, {"unknown", R"({"nested":[1,2,{"x":null}]})"});
  const struct {
    const char* name;
    std::string bytes;
    NowPlayingWidgetSnapshot expected;
  } rows[] = {
      {"formatBadge missing", record(without("formatBadge")), withoutBadge()},
      {"formatBadge null", record(with("formatBadge", "null")), withoutBadge()},
      {"unknown keys at both levels", record(unknown), kValid},
      {"keys in reverse order", record(reversed), kValid},
      {"duplicate keys: the first wins", record(duplicated), kValid},
      {"a number with an exponent", record(with("elapsed", "125e-1")), kValid},
      {"whitespace around everything", " \n" + record(validMembers()) + "\t\r\n", kValid},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    storeBytes(row.bytes);
    EXPECT_EQ(NowPlayingWidgetStore::load(), row.expected);
  }
}

TEST_F(NowPlayingWidgetStoreTest, SaveWritesTheFieldsInOrderAndLoadGivesThemBack) {
  const NowPlayingWidgetSnapshot snapshot(
      "Señor \"Q\"", "Ünïcode ♪", "Album", false, 0, 180.25, platform::Date(-5.5), true,
      {UpcomingTrackSnapshot("A", "B"), UpcomingTrackSnapshot("A", "B")}, std::nullopt);
  NowPlayingWidgetStore::save(snapshot);
  EXPECT_EQ(storedBytes()->toString(),
            R"({"title":"Señor \"Q\"","artist":"Ünïcode ♪","album":"Album","isPlaying":false,)"
            R"("elapsed":0.0,"duration":180.25,"updatedAt":-5.5,"isStarred":true,)"
            R"("upcomingTracks":[{"title":"A","artist":"B"},{"title":"A","artist":"B"}]})");
  EXPECT_EQ(NowPlayingWidgetStore::load(), snapshot);

  NowPlayingWidgetStore::save(kValid);
  EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
  EXPECT_NE(storedBytes()->toString().find(R"("formatBadge":"Hi-Res"})"), std::string::npos);
}

TEST_F(NowPlayingWidgetStoreTest, ASnapshotThatCannotBeEncodedLeavesTheEarlierRecord) {
  NowPlayingWidgetStore::save(kValid);
  const auto earlier = storedBytes();
  for (const auto& [elapsed, duration] :
       {std::pair{std::nan(""), 1.0}, std::pair{1.0, HUGE_VAL}, std::pair{-HUGE_VAL, 1.0}}) {
    SCOPED_TRACE(testing::Message() << elapsed << " " << duration);
    NowPlayingWidgetStore::save(NowPlayingWidgetSnapshot(
        "T", "A", "", true, elapsed, duration, platform::Date(0), false, {}, std::nullopt));
    EXPECT_EQ(storedBytes(), earlier);
    EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
  }
  NowPlayingWidgetStore::save(NowPlayingWidgetSnapshot("\xFF", "A", "", true, 0, 0,
                                                       platform::Date(0), false, {}, std::nullopt));
  EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
}

TEST_F(NowPlayingWidgetStoreTest, ReadingANewDeviceCreatesNothing) {
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
  // Neither the suite nor the container: reading leaves the device as it was.
  EXPECT_TRUE(std::filesystem::is_empty(root.path()));
}

TEST_F(NowPlayingWidgetStoreTest, ArtworkIsStoredWholeAndClearRemovesEverything) {
  const auto url = NowPlayingWidgetStore::artworkURL();
  ASSERT_TRUE(url);
  EXPECT_EQ(*url,
            NowPlayingWidgetStore::containerURL()->appendingPathComponent("nowPlayingArtwork.jpg"));
  EXPECT_EQ(url->path(), root.path() + "/AppGroups/" + NowPlayingWidgetStore::appGroup() +
                             "/nowPlayingArtwork.jpg");

  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
  NowPlayingWidgetStore::saveArtworkData(std::nullopt);
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);

  NowPlayingWidgetStore::saveArtworkData(platform::Data());
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), platform::Data());
  const auto bytes = platform::Data::fromString("\xFF\xD8 not really a JPEG");
  NowPlayingWidgetStore::saveArtworkData(bytes);
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), bytes);

  NowPlayingWidgetStore::save(kValid);
  NowPlayingWidgetStore::clear();
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(url->path()));
  NowPlayingWidgetStore::clear();
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
}

TEST_F(NowPlayingWidgetStoreTest, WithoutAContainerArtworkIsAbsentButTheRecordStillWorks) {
  NowPlayingWidgetStore::saveArtworkData(platform::Data::fromString("old"));
  platform::FileManager::defaultManager().overrideApplicationGroups(std::vector<std::string>{});

  EXPECT_EQ(NowPlayingWidgetStore::containerURL(), std::nullopt);
  EXPECT_EQ(NowPlayingWidgetStore::artworkURL(), std::nullopt);
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
  NowPlayingWidgetStore::saveArtworkData(platform::Data::fromString("new"));
  NowPlayingWidgetStore::save(kValid);
  EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
  NowPlayingWidgetStore::clear();
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());

  platform::FileManager::defaultManager().overrideApplicationGroups(std::nullopt);
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), platform::Data::fromString("old"));
}

}  // namespace
}  // namespace melodrift
