/*
 * Checks what the widget's store accepts, refuses, writes and removes, using a temporary device
 * root. Records for the reader are put together as raw JSON text and stored directly under the
 * snapshot key, past the writer, so the reader is tested apart from it; other tests save through
 * the store and inspect the stored bytes. What cannot be used must read as the empty snapshot or
 * as no artwork, and a refused write must leave the earlier value in place. Where the reason for a
 * refusal matters, the tests call NowPlayingWidgetStoreWrites, which returns nullopt on success
 * and a message otherwise.
 */
#include "shared/NowPlayingWidgetStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/NowPlayingWidgetStoreWrites.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

using namespace std::string_literals;
using Members = std::vector<std::pair<std::string, std::string>>;

// The members of a valid record as raw JSON text, in the writer's order.
Members validMembers() {
  // The values are JSON source, quotes included, so a row can swap in a value of another type. A
  // vector of pairs keeps the order and allows a key to appear twice, which a map would not.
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

// What validMembers() must decode to. Change the two together, or the rows that expect kValid
// fail.
const NowPlayingWidgetSnapshot kValid("Song", "Band", "", true, 12.5, 200,
                                      platform::Date(700000000.25), false,
                                      {UpcomingTrackSnapshot("Next", "Other")}, "Hi-Res");

std::string record(const Members& members) {
  std::string text = "{";
  for (const auto& [key, value] : members) {
    // The text starts as "{", so its size passes 1 once a member has been added and the comma goes
    // between members: a:1 and b:2 give {"a":1,"b":2}.
    if (text.size() > 1) text += ",";
    text += "\"" + key + "\":" + value;
  }
  return text + "}";
}

// A key that is not there removes nothing, so a misspelt one would give back the valid record.
Members without(std::string_view key) {
  auto members = validMembers();
  std::erase_if(members, [&](const auto& member) { return member.first == key; });
  return members;
}

// Replaces the value in place, so the order of the members stays. An unknown key changes nothing.
Members with(std::string_view key, std::string value) {
  auto members = validMembers();
  for (auto& member : members) {
    if (member.first == key) member.second = std::move(value);
  }
  return members;
}

// GoogleTest builds a new fixture object for each test, so root gives every test here a device of
// its own.
class NowPlayingWidgetStoreTest : public ::testing::Test {
 protected:
  // The default file manager outlives the test, so an override set in one would carry over to the
  // next. TearDown also runs when an ASSERT has ended the test early.
  void TearDown() override {
    platform::FileManager::defaultManager().overrideApplicationGroups(std::nullopt);
  }
  static platform::UserDefaults suite() {
    auto defaults = platform::UserDefaults::initWithSuiteName(NowPlayingWidgetStore::appGroup());
    EXPECT_TRUE(defaults);
    return std::move(*defaults);
  }
  // Stores the bytes as Data without passing through save, which would refuse or reformat many of
  // them.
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
    // When set, the row's bytes are stored as a text value instead of as Data.
    bool storedAsText = false;
  };
  std::vector<Row> rows;
  for (const auto& [key, value] : validMembers()) {
    // The badge is the one optional member: missing or null is accepted, as the next test shows.
    // The other nine must be present and not null, which makes 18 rows.
    if (key == "formatBadge") continue;
    rows.push_back({key + " missing", record(without(key))});
    rows.push_back({key + " null", record(with(key, "null"))});
  }
  const std::string truncated = record(validMembers());
  // No value is converted to the type wanted: 1 is not a boolean and "12.5" is not a number. The
  // truncated record loses its last five characters and ends inside the badge's string. In the
  // invalid UTF-8, C3 opens a two-byte sequence that 28 cannot continue. 1e400 is well-formed JSON
  // but too large for a double. The s suffix keeps the text after the NUL byte, where a plain C
  // string would end. The last row's text would be a valid record if it were stored as Data.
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
  // The rows overwrote one another under the same key; now the key itself is gone.
  suite().removeObjectForKey(NowPlayingWidgetStore::kSnapshotKey);
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
}

TEST_F(NowPlayingWidgetStoreTest, ReadsRecordsInEveryAcceptedShape) {
  // kValid without its badge. The duration and isStarred are not named here, so makeSnapshot's
  // defaults have to match the record's 200 and false.
  const auto withoutBadge = [] {
    return testsupport::makeSnapshot({.title = "Song",
                                      .artist = "Band",
                                      .album = "",
                                      .isPlaying = true,
                                      .elapsed = 12.5,
                                      .updatedAt = platform::Date(700000000.25),
                                      .upcomingTracks = {UpcomingTrackSnapshot("Next", "Other")}});
  };
  auto reversed = validMembers();
  std::reverse(reversed.begin(), reversed.end());
  // The repeats come after the originals with different values, so a reader that let the last one
  // win would give the title "Later" and an empty queue.
  auto duplicated = validMembers();
  duplicated.push_back({"title", R"("Later")"});
  duplicated.push_back({"upcomingTracks", "[]"});
  // One unknown key sits inside a track and another among the record's own members, between album
  // and isPlaying. The latter holds nested values, so the reader has to skip a whole structure,
  // not just one token.
  auto unknown = with("upcomingTracks", R"([{"title":"Next","rating":5,"artist":"Other"}])");
  unknown.insert(unknown.begin() + 3, {"unknown", R"({"nested":[1,2,{"x":null}]})"});
  // The exponent row writes 12.5 as 125e-1. The "junk" row shows that what follows a NUL byte is
  // ignored, whereas a NUL inside a string, tested above, spoils the record.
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
      // As other writers store it, and as the earlier reader read it: after a
      // byte order mark, up to the C string's terminating NUL byte.
      {"a UTF-8 byte order mark first", "\xEF\xBB\xBF" + record(validMembers()), kValid},
      {"a NUL byte after the record", record(validMembers()) + "\0"s, kValid},
      {"a NUL byte and more after the record", record(validMembers()) + "\0junk"s, kValid},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    storeBytes(row.bytes);
    EXPECT_EQ(NowPlayingWidgetStore::load(), row.expected);
  }
}

// A record of `tracks` queued tracks, as raw JSON text.
std::string recordWithQueue(std::size_t tracks) {
  std::string queue;
  // Each track adds 25 bytes, comma included; the tests below divide by 25 to aim at a size.
  for (std::size_t i = 0; i < tracks; ++i) queue += R"(,{"title":"","artist":""})";
  // Drops the comma before the first track. With no tracks the queue is empty and the start must
  // be 0, since substr(1) on an empty string throws.
  return record(with("upcomingTracks", "[" + queue.substr(std::min<std::size_t>(1, tracks)) + "]"));
}

// The bytes of this process's address space (VmSize).
std::size_t addressSpaceBytes() {
  // The first number in statm is the total size in pages: 1000 pages of 4096 bytes make 4096000.
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Loads the record in a child whose address space may grow by `headroomBytes`
// only; its wait status, exiting 0 for `empty`, 1 for a record, 2 for an exception.
int loadInAChildWithHeadroom(std::size_t headroomBytes) {
  // The limit is set in a child because it could not be raised again here, and so that an abort
  // ends the child and not the test run.
  const pid_t child = ::fork();
  if (child == 0) {
    // Stays 2 unless load returns and the comparison is made.
    int status = 2;  // load let an exception out
    try {
      // Fetched before the limit is set, so that building the empty value does not use up the
      // headroom.
      const NowPlayingWidgetSnapshot& empty = NowPlayingWidgetSnapshot::empty();
      // Counted from what the process already uses, since RLIMIT_AS bounds the total and not the
      // growth.
      const std::size_t limit = addressSpaceBytes() + headroomBytes;
      const rlimit bounded{limit, limit};
      ::setrlimit(RLIMIT_AS, &bounded);
      status = NowPlayingWidgetStore::load() == empty ? 0 : 1;
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // This is the raw wait status; the caller has to take it apart with WIFEXITED and WEXITSTATUS.
  return status;
}

TEST_F(NowPlayingWidgetStoreTest, ARecordTooLargeForMemoryReadsAsEmptyWithoutAborting) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#endif
  // With a bound of 1048576 bytes this is 1047576 / 25 = 41903 tracks. The 1000 bytes held back
  // leave room for the record's other members.
  const std::size_t withinBound = (NowPlayingWidgetStore::kMaximumSnapshotBytes - 1000) / 25;
  // The row just over the bound has 41943 + 1 tracks, whose 1048599 bytes pass 1048576 before the
  // other members are counted. The last two rows store the same bytes and differ in headroom
  // alone, 400 MiB against 6 MiB. With the smaller one load must return the empty snapshot: an
  // exception that got out would give 2, not 0.
  const struct {
    const char* name;
    std::string bytes;
    std::size_t headroomBytes;
    int exitStatus;
  } rows[] = {
      // 26 MB: it used to be decoded until memory ran out, and then abort.
      {"a record far over the bound", recordWithQueue(1'050'000), 150u << 20, 0},
      {"a record just over the bound",
       recordWithQueue(NowPlayingWidgetStore::kMaximumSnapshotBytes / 25 + 1), 150u << 20, 0},
      {"a record within the bound, with memory to spare", recordWithQueue(withinBound), 400u << 20,
       1},
      {"the same record with too little memory left", recordWithQueue(withinBound), 6u << 20, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    storeBytes(row.bytes);
    const int status = loadInAChildWithHeadroom(row.headroomBytes);
    // An abort ends the child by a signal, so there would be no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), row.exitStatus);
  }
}

// What another process may have put at the artwork path instead of a cover.
TEST_F(NowPlayingWidgetStoreTest, AnythingButABoundedRegularFileAtTheArtworkPathIsNoArtwork) {
  const std::string path = NowPlayingWidgetStore::artworkURL()->path();
  // Nothing has been saved yet, so the container's directory has to be made by hand before
  // anything can be placed in it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string outside = root.path() + "/outside.jpg";
  // The target exists and has content, so a missing file cannot be why the symlink row gives no
  // artwork.
  std::ofstream(outside) << "\xFF\xD8 a cover outside the container";
  // Returns a function that creates the file and then stretches it without writing its content, so
  // 2 GB costs almost no disk. The size is captured by value because the parameter is gone by the
  // time the function runs.
  const auto sparseFile = [&](std::uintmax_t size) {
    return [size, path] {
      std::ofstream{path};
      std::filesystem::resize_file(path, size);
    };
  };
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a reader
  // that simply opened the path and read to the end could hang on these.
  const struct {
    const char* name;
    std::function<void()> place;
  } rows[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"/dev/zero through a symlink", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
      {"a symlink to a file outside the container",
       [&] { std::filesystem::create_symlink(outside, path); }},
      {"a directory", [&] { std::filesystem::create_directory(path); }},
      {"a 2 GB sparse file", sparseFile(2ull << 30)},
      {"a file one byte over the bound",
       sparseFile(NowPlayingWidgetStore::kMaximumArtworkBytes + 1)},
  };
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.place();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
    // Catches a reader that gives the right answer but works through a large source first.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // Clears the path for the next row, as mkfifo and create_symlink fail where something already
    // exists. For a symlink this removes the link, not its target.
    std::filesystem::remove(path);
  }
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // Linux gives ru_maxrss in kilobytes, so the allowance is 32 MiB. The peak does not fall again,
  // so one reading after the loop covers every row, the 2 GB file included.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kilobytes more at the peak";
  // A cover right at the bound is still read.
  sparseFile(NowPlayingWidgetStore::kMaximumArtworkBytes)();
  // The bound is inclusive: this size is read, and one byte more was refused in the last row
  // above.
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData()->size(),
            NowPlayingWidgetStore::kMaximumArtworkBytes);
}

TEST_F(NowPlayingWidgetStoreTest, SaveWritesTheFieldsInOrderAndLoadGivesThemBack) {
  // Chosen for the awkward cases: quotes to escape, text outside ASCII, a whole number as a
  // double, a date before the reference point, two equal tracks and no badge.
  const NowPlayingWidgetSnapshot snapshot(
      "Señor \"Q\"", "Ünïcode ♪", "Album", false, 0, 180.25, platform::Date(-5.5), true,
      {UpcomingTrackSnapshot("A", "B"), UpcomingTrackSnapshot("A", "B")}, std::nullopt);
  NowPlayingWidgetStore::save(snapshot);
  // Fixes the exact bytes: quotes are escaped, other characters stay as UTF-8, 0 is written as
  // 0.0, and the missing badge has no key at all.
  EXPECT_EQ(storedBytes()->toString(),
            R"({"title":"Señor \"Q\"","artist":"Ünïcode ♪","album":"Album","isPlaying":false,)"
            R"("elapsed":0.0,"duration":180.25,"updatedAt":-5.5,"isStarred":true,)"
            R"("upcomingTracks":[{"title":"A","artist":"B"},{"title":"A","artist":"B"}]})");
  EXPECT_EQ(NowPlayingWidgetStore::load(), snapshot);

  NowPlayingWidgetStore::save(kValid);
  EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
  // The closing brace in the search text shows that the badge is written as the last member.
  EXPECT_NE(storedBytes()->toString().find(R"("formatBadge":"Hi-Res"})"), std::string::npos);
}

TEST_F(NowPlayingWidgetStoreTest, ASnapshotThatCannotBeEncodedLeavesTheEarlierRecord) {
  NowPlayingWidgetStore::save(kValid);
  const auto earlier = storedBytes();
  // JSON has no form for NaN or infinity, so these snapshots cannot be written. Either field is
  // enough to stop the whole save.
  for (const auto& [elapsed, duration] :
       {std::pair{std::nan(""), 1.0}, std::pair{1.0, HUGE_VAL}, std::pair{-HUGE_VAL, 1.0}}) {
    SCOPED_TRACE(testing::Message() << elapsed << " " << duration);
    NowPlayingWidgetStore::save(testsupport::makeSnapshot({.title = "T",
                                                           .artist = "A",
                                                           .album = "",
                                                           .isPlaying = true,
                                                           .elapsed = elapsed,
                                                           .duration = duration,
                                                           .updatedAt = platform::Date(0)}));
    EXPECT_EQ(storedBytes(), earlier);
    EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
  }
  // The byte FF does not occur in valid UTF-8, so here the title is what cannot be encoded.
  NowPlayingWidgetStore::save(testsupport::makeSnapshot({.title = "\xFF",
                                                         .artist = "A",
                                                         .album = "",
                                                         .isPlaying = true,
                                                         .duration = 0,
                                                         .updatedAt = platform::Date(0)}));
  EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
}

// The writer and the reader agree on the bound to the byte, so no write that
// reports success leaves the widget showing nothing.
TEST_F(NowPlayingWidgetStoreTest, ARecordTheWidgetWouldNotReadIsRefusedAndTheEarlierOneStays) {
  // An 'x' needs no escape, so each byte of title adds exactly one byte to the record.
  const auto titled = [](std::size_t titleBytes) {
    return testsupport::makeSnapshot({.title = std::string(titleBytes, 'x'),
                                      .artist = "A",
                                      .album = "",
                                      .isPlaying = true,
                                      .duration = 0,
                                      .updatedAt = platform::Date(0)});
  };
  ASSERT_EQ(NowPlayingWidgetStoreWrites::save(titled(0)), std::nullopt);
  // The record with an empty title shows how much the rest takes. Were that 200 bytes, a title of
  // 1048376 would fill the record to exactly 1048576.
  const std::size_t atTheBound =
      NowPlayingWidgetStore::kMaximumSnapshotBytes - storedBytes()->size();
  ASSERT_EQ(NowPlayingWidgetStoreWrites::save(titled(atTheBound)), std::nullopt);
  ASSERT_EQ(storedBytes()->size(), NowPlayingWidgetStore::kMaximumSnapshotBytes);
  EXPECT_EQ(NowPlayingWidgetStore::load(), titled(atTheBound));

  // Puts a small record in place of the one at the bound, so that the survivor of the refused
  // writes can be told apart from them.
  NowPlayingWidgetStore::save(kValid);
  const auto earlier = storedBytes();
  const auto failure = NowPlayingWidgetStoreWrites::save(titled(atTheBound + 1));
  ASSERT_TRUE(failure);
  // The message gives both sizes; one more byte of title makes the record 1048577 bytes.
  EXPECT_NE(failure->find("1048577 bytes, more than the 1048576 the widget reads"),
            std::string::npos)
      << *failure;
  // The widget's own save, which reports nothing, refuses it too.
  NowPlayingWidgetStore::save(titled(atTheBound + 1));
  EXPECT_EQ(storedBytes(), earlier);
  EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
}

TEST_F(NowPlayingWidgetStoreTest, CoverArtTheWidgetWouldNotReadIsRefusedAndTheEarlierArtStays) {
  const platform::Data earlier(std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_EQ(NowPlayingWidgetStoreWrites::saveArtworkData(earlier), std::nullopt);
  // One byte over the bound, the smallest size that must be refused. It matches the artwork
  // reader's own limit, tested above.
  const platform::Data tooLong(
      std::vector<std::uint8_t>(NowPlayingWidgetStore::kMaximumArtworkBytes + 1, 0));
  const auto failure = NowPlayingWidgetStoreWrites::saveArtworkData(tooLong);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("more than the"), std::string::npos) << *failure;
  // A refused write must not have truncated or removed the file on its way to failing.
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), earlier);
}

TEST_F(NowPlayingWidgetStoreTest, ReadingANewDeviceCreatesNothing) {
  // Both loads come before the check on the root, so a directory or file that either of them made
  // would show up there.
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
  // Saving nullopt where there is no artwork is accepted and leaves none.
  NowPlayingWidgetStore::saveArtworkData(std::nullopt);
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);

  // Empty artwork is not the same as none: a stored file of no bytes loads as an empty Data, not
  // as nullopt.
  NowPlayingWidgetStore::saveArtworkData(platform::Data());
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), platform::Data());
  // The bytes come back as they were given; the store does not ask whether they form an image.
  const auto bytes = platform::Data::fromString("\xFF\xD8 not really a JPEG");
  NowPlayingWidgetStore::saveArtworkData(bytes);
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), bytes);

  NowPlayingWidgetStore::save(kValid);
  NowPlayingWidgetStore::clear();
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
  // The file itself has to go, since an empty one would still load as artwork.
  EXPECT_FALSE(std::filesystem::exists(url->path()));
  // A second clear finds nothing to remove and must still leave the store reading as empty.
  NowPlayingWidgetStore::clear();
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
}

TEST_F(NowPlayingWidgetStoreTest, WithoutAContainerArtworkIsAbsentButTheRecordStillWorks) {
  NowPlayingWidgetStore::saveArtworkData(platform::Data::fromString("old"));
  // An empty list leaves the app group without a container, while nullopt, used below, lifts the
  // override. The old artwork is saved first so that its file is there to be found again.
  platform::FileManager::defaultManager().overrideApplicationGroups(std::vector<std::string>{});

  EXPECT_EQ(NowPlayingWidgetStore::containerURL(), std::nullopt);
  EXPECT_EQ(NowPlayingWidgetStore::artworkURL(), std::nullopt);
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
  // There is nowhere to put this artwork, so the call must do nothing, while the record on the
  // next line is still saved.
  NowPlayingWidgetStore::saveArtworkData(platform::Data::fromString("new"));
  NowPlayingWidgetStore::save(kValid);
  EXPECT_EQ(NowPlayingWidgetStore::load(), kValid);
  // Removes the record, but without a container it cannot reach the artwork file.
  NowPlayingWidgetStore::clear();
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());

  platform::FileManager::defaultManager().overrideApplicationGroups(std::nullopt);
  // Still "old" once the container is back: neither the save of "new" nor the clear touched the
  // file.
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), platform::Data::fromString("old"));
}

}  // namespace
}  // namespace melodrift
