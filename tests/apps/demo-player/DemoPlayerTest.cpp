/*
 * Runs the demo player's commands inside the test process and checks the exit status, the text on
 * both streams and what the store holds afterwards. A temporary device root keeps the tests'
 * records apart, and a fixed clock makes the date of a published record known beforehand. The
 * tests go from publishing, showing and clearing, through refused command lines and failed writes,
 * to a second writer at work on the same store.
 */
#include "apps/demo-player/DemoPlayer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/imaging/UIImage.h"
#include "shared/NowPlayingWidgetStore.h"
#include "shared/NowPlayingWidgetStoreWrites.h"
#include "tests/support/SnapshotFields.h"
#include "tests/support/TestSupport.h"

namespace melodrift {
namespace {

// The quarter second is exact in binary, so the date can be compared for equality after its way
// through JSON, and a loss of the fraction would show.
constexpr platform::Date kNow(760000000.25);

struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

class DemoPlayerTest : public ::testing::Test {
 protected:
  // The arguments leave out the program's name: the first is the command.
  CommandResult run(std::vector<std::string> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runDemoPlayer(arguments, out, err);
    return {status, out.str(), err.str()};
  }

  // Binary mode keeps the bytes as given, line ends included, which the image contents below
  // depend on.
  std::string writeFile(const std::string& name, const std::string& content) {
    const std::string path = root_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // A 2×2 PNG: the smallest cover the widget shows.
  static std::string tinyCover() {
    // Four pixels of four bytes each make the 16 bytes.
    return platform::UIImage(2, 2, std::vector<std::uint8_t>(16, 200)).encodePNG().toString();
  }

  testsupport::TemporaryDeviceRoot root_;
  platform::ScopedFixedClock clock_{kNow};
};

// Values are given both ways, as "--elapsed=12.5" and as a following argument. An "--up-next"
// entry is split at its first bar only: "Tin Roof|Ada Fenwick|Trio" is the title "Tin Roof" by the
// artist "Ada Fenwick|Trio".
TEST_F(DemoPlayerTest, PublishFromFlagsStoresTheRecordDatedNow) {
  const CommandResult published =
      run({"publish", "--title", "Glass Harbour", "--artist", "The Lanterns", "--paused",
           "--elapsed=12.5", "--duration", "200", "--starred", "--badge", "Hi-Res", "--up-next",
           "Salt Lines|The Lanterns", "--up-next", "Tin Roof|Ada Fenwick|Trio"});
  ASSERT_EQ(published.status, kExitSuccess) << published.err;
  // Fields not named here take makeSnapshot's defaults, which have to equal the title, artist,
  // paused state and duration published above.
  EXPECT_EQ(NowPlayingWidgetStore::load(),
            testsupport::makeSnapshot(
                {.album = "",
                 .elapsed = 12.5,
                 .updatedAt = kNow,
                 .isStarred = true,
                 .upcomingTracks = {UpcomingTrackSnapshot("Salt Lines", "The Lanterns"),
                                    UpcomingTrackSnapshot("Tin Roof", "Ada Fenwick|Trio")},
                 .formatBadge = "Hi-Res"}));
}

TEST_F(DemoPlayerTest, PublishFromTheSampleFileThenShowAndClear) {
  const std::string sample = testsupport::sourceDirectory() + "/apps/demo-player/sample";
  // A flag beside "--from" changes what the file says: the record is expected without a badge.
  ASSERT_EQ(run({"publish", "--from", sample + "/snapshot.json", "--no-badge"}).status,
            kExitSuccess);
  const CommandResult artwork = run({"artwork", sample + "/cover.jpg"});
  ASSERT_EQ(artwork.status, kExitSuccess) << artwork.err;

  const NowPlayingWidgetSnapshot loaded = NowPlayingWidgetStore::load();
  EXPECT_TRUE(loaded.isPlaying());
  // A record from a file is dated by the clock too, at the moment it is published.
  EXPECT_EQ(loaded.updatedAt(), kNow);
  EXPECT_EQ(loaded.upcomingTracks().size(), 3u);
  EXPECT_EQ(loaded.formatBadge(), std::nullopt);

  const CommandResult shown = run({"show"});
  ASSERT_EQ(shown.status, kExitSuccess) << shown.err;
  const auto report = nlohmann::json::parse(shown.out);
  EXPECT_EQ(report["snapshot"]["title"], loaded.title());
  EXPECT_EQ(report["snapshot"]["updatedAt"], kNow.timeIntervalSinceReferenceDate());
  // The count equals the source file's size: the cover is stored at its full length.
  EXPECT_EQ(report["artworkByteCount"], testsupport::readFile(sample + "/cover.jpg").size());

  ASSERT_EQ(run({"clear"}).status, kExitSuccess);
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
  // Absent art is reported as null, which keeps it apart from an empty file's 0.
  EXPECT_EQ(nlohmann::json::parse(run({"show"}).out)["artworkByteCount"], nullptr);
}

TEST_F(DemoPlayerTest, BadCommandLinesSayWhatIsWrongAndExitWithTwo) {
  // `message` need only occur somewhere in the error text. Two rows mark where a value ends and a
  // flag begins: "--artist" after "--title" is a flag, so the title is missing, while "-1" after
  // "--elapsed" is taken as a value and refused for its range.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
  } rows[] = {
      {"no command", {}, "usage: demo-player"},
      {"unknown command", {"play"}, "unknown command 'play'"},
      {"unknown flag", {"show", "--verbose"}, "unknown flag --verbose for show"},
      {"missing value", {"publish", "--title"}, "--title needs a value"},
      {"flag as value", {"publish", "--title", "--artist", "x"}, "--title needs a value"},
      {"missing title", {"publish", "--artist", "x"}, "--title is required"},
      {"not a number",
       {"publish", "--title", "t", "--artist", "a", "--elapsed", "12s"},
       "--elapsed needs a number, not '12s'"},
      {"not finite",
       {"publish", "--title", "t", "--artist", "a", "--duration", "inf"},
       "--duration needs a number"},
      {"negative", {"publish", "--title", "t", "--artist", "a", "--elapsed", "-1"}, "at least 0"},
      {"conflicting switches",
       {"publish", "--title", "t", "--artist", "a", "--playing", "--paused"},
       "--playing and --paused exclude each other"},
      {"queue entry without artist",
       {"publish", "--title", "t", "--artist", "a", "--up-next", "x"},
       "\"Title|Artist\""},
      {"artwork without file", {"artwork"}, "artwork needs a FILE"},
      {"stray operand", {"clear", "now"}, "unexpected argument 'now'"},
      {"value on a switch",
       {"publish", "--title", "t", "--artist", "a", "--starred=yes"},
       "--starred takes no value"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandResult result = run(row.arguments);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  // Nothing half-done was published along the way.
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
}

TEST_F(DemoPlayerTest, FailuresTheStoreWouldSwallowAreReported) {
  // Well-formed JSON, but without the other keys a record requires.
  const std::string notARecord = writeFile("broken.json", R"({"title": "only a title"})");
  const CommandResult badFile = run({"publish", "--from", notARecord});
  EXPECT_EQ(badFile.status, kExitFailure);
  EXPECT_NE(badFile.err.find("is not a now-playing record"), std::string::npos) << badFile.err;

  // The title alone fills the bound of 1048576 bytes, so the keys and the artist take the record
  // over it.
  const CommandResult tooLong =
      run({"publish", "--title", std::string(NowPlayingWidgetStore::kMaximumSnapshotBytes, 'x'),
           "--artist", "Us"});
  EXPECT_EQ(tooLong.status, kExitFailure);
  EXPECT_NE(tooLong.err.find("bytes, more than the 1048576 the widget reads"), std::string::npos)
      << tooLong.err;
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());

  EXPECT_EQ(run({"artwork", root_.path() + "/missing.jpg"}).status, kExitFailure);

  // An empty list leaves the process in no App Group, so there is no container to write to;
  // std::nullopt lifts the override again before anything is checked.
  platform::FileManager::defaultManager().overrideApplicationGroups(std::vector<std::string>{});
  const CommandResult noContainer = run({"artwork", writeFile("cover.png", tinyCover())});
  platform::FileManager::defaultManager().overrideApplicationGroups(std::nullopt);
  EXPECT_EQ(noContainer.status, kExitFailure);
  EXPECT_NE(noContainer.err.find("no shared container"), std::string::npos) << noContainer.err;
}

TEST_F(DemoPlayerTest, PublishShowsALongTitleCutAndItsLengthButStoresItWhole) {
  // Each pass adds 12 bytes, as "é" takes two in UTF-8, so 8334 passes give 100008. The length
  // printed is this count of bytes, not of characters.
  std::string title;
  while (title.size() < 100'000) title += "Lanterns \u00e9 ";
  const CommandResult published = run({"publish", "--title", title, "--artist", "Us"});
  ASSERT_EQ(published.status, kExitSuccess) << published.err;
  EXPECT_LT(published.out.size(), 200u) << published.out.substr(0, 200);
  EXPECT_NE(published.out.find("(" + std::to_string(title.size()) + " bytes)"), std::string::npos)
      << published.out;
  EXPECT_EQ(NowPlayingWidgetStore::load().title(), title);
}

TEST_F(DemoPlayerTest, ArtworkTheWidgetCannotShowIsRefusedAndNothingIsStored) {
  // A good cover is stored first: a refused one must leave it in place, which an empty store could
  // not show.
  ASSERT_EQ(run({"artwork", writeFile("first.png", tinyCover())}).status, kExitSuccess);
  const auto before = NowPlayingWidgetStore::loadArtworkData();
  // Plain text, a PNG signature with no image behind it, a bare GIF header and an empty file: a
  // right beginning is not enough.
  for (const char* content : {"not an image", "\x89PNG\r\n\x1a\n cut short", "GIF89a", ""}) {
    SCOPED_TRACE(content);
    const CommandResult refused = run({"artwork", writeFile("cover.bin", content)});
    EXPECT_EQ(refused.status, kExitFailure);
    EXPECT_NE(refused.err.find("not a cover the widget can show"), std::string::npos)
        << refused.err;
    EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), before);
  }
}

TEST_F(DemoPlayerTest, OnAFullDiskEachWritingCommandFails) {
  // Written before the limit is set, so that the artwork command fails at storing the cover and
  // not for want of a file to read.
  const std::string cover = writeFile("cover.png", tinyCover());
  const std::vector<std::vector<std::string>> commands = {
      {"publish", "--title", "Ours", "--artist", "Us"}, {"artwork", cover}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    // In a child, so that only it has the file size limit of a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // With a limit of 0 no regular file can grow. SIGXFSZ is ignored because its default action
      // would kill the child; ignored, it lets the write fail with an error the command can
      // report.
      const rlimit full{0, 0};
      // 126 tells a limit that could not be set from a command that behaved wrongly, which gives
      // 1.
      if (::setrlimit(RLIMIT_FSIZE, &full) != 0) ::_exit(126);
      // The child answers through its exit status, as a failed expectation in it would not reach
      // the parent. Leaving by _exit runs no destructors, so the device root is still there for
      // the parent.
      const CommandResult result = run(command);
      ::_exit(result.status == kExitFailure && result.err.find("could not") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal fails here as well, since WIFEXITED is then false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(NowPlayingWidgetStore::load(), NowPlayingWidgetSnapshot::empty());
  EXPECT_EQ(NowPlayingWidgetStore::loadArtworkData(), std::nullopt);
}

TEST_F(DemoPlayerTest, AnotherWriterInBetweenCausesNoFalseFailures) {
  // The other writer goes straight to the store's writes, without the command's check that art is
  // an image, so the text "theirs" can stand as a cover.
  const NowPlayingWidgetSnapshot theirs("Theirs", "Someone", "", false, 0, 60, kNow, false, {},
                                        std::nullopt);
  // Atomic, since one thread sets it while the other reads it.
  std::atomic<bool> done{false};
  std::thread otherWriter([&] {
    while (!done) {
      EXPECT_EQ(NowPlayingWidgetStoreWrites::save(theirs), std::nullopt);
      EXPECT_EQ(NowPlayingWidgetStoreWrites::saveArtworkData(platform::Data::fromString("theirs")),
                std::nullopt);
    }
  });
  const std::string cover = writeFile("cover.png", tinyCover());
  // The other thread can replace a record or cover before the command that wrote it returns; that
  // must not count as a failed write. What is stored at the end is not checked, as either writer
  // may be last.
  for (int round = 0; round < 150; ++round) {
    const CommandResult published = run({"publish", "--title", "Ours", "--artist", "Us"});
    // Not an ASSERT: returning early would destroy a thread not yet joined, which ends the whole
    // program.
    EXPECT_EQ(published.status, kExitSuccess) << published.err;
    const CommandResult stored = run({"artwork", cover});
    EXPECT_EQ(stored.status, kExitSuccess) << stored.err;
  }
  done = true;
  // Joined before `done` and `theirs` go out of scope, as the thread uses both by reference.
  otherWriter.join();
}

}  // namespace
}  // namespace melodrift
