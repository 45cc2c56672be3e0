/*
 * Checks that UserDefaultsReader sees what UserDefaults has committed to a suite and leaves the
 * suite's files alone. Writes come from a forked child or from this process; dataForKey then reads
 * the value, and version gives a mark that changes with a commit. Each test creates its temporary
 * device root before it touches a suite, because the suite's database lies under that root.
 */
#include "platform/foundation/UserDefaultsReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

constexpr const char* kSuite = "group.com.example.app";

// Runs `write` on the suite in a child process and waits for it.
void writeInAnotherProcess(const std::function<bool(UserDefaults&)>& write) {
  const pid_t child = ::fork();
  // A failed assertion returns from this helper only; the calling test goes on and reports its own
  // mismatches.
  ASSERT_GE(child, 0);
  // The child opens its own connection, since an SQLite connection must not be carried across a
  // fork. It leaves through _exit so that exit handlers and output buffers copied from the parent
  // do not run or print twice. The status is 0 only if the suite opened and the write succeeded.
  if (child == 0) {
    auto suite = UserDefaults::initWithSuiteName(kSuite);
    ::_exit(suite && write(*suite) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
}

// Size and modification time of every file under `directory`, by name.
std::map<std::string, std::pair<off_t, long long>> filesUnder(const std::string& directory) {
  std::map<std::string, std::pair<off_t, long long>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    struct stat info {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
    // Seconds and nanoseconds are joined into one count, so changes within the same second can
    // still be told apart.
    files[entry.path().string()] = {info.st_size,
                                    info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
  }
  return files;
}

TEST(UserDefaultsReaderTest, TheNextReadSeesWhatAnotherProcessWrote) {
  testsupport::TemporaryDeviceRoot root;
  struct Step {
    const char* what;
    std::function<bool(UserDefaults&)> write;
    std::optional<Data> read;
  };
  // The steps build on each other, as each finds the key as the last one left it. Text under the
  // key reads as nullopt because dataForKey returns only byte strings, whereas an empty byte
  // string is a value and must not read as absent.
  const Step steps[] = {
      {"a first value", [](UserDefaults& s) { return s.setObject(Data::fromString("one"), "key"); },
       Data::fromString("one")},
      {"a longer one",
       [](UserDefaults& s) { return s.setObject(Data::fromString("three"), "key"); },
       Data::fromString("three")},
      {"text", [](UserDefaults& s) { return s.setObject(std::string("text"), "key"); },
       std::nullopt},
      {"an empty byte string", [](UserDefaults& s) { return s.setObject(Data(), "key"); }, Data()},
      {"removal", [](UserDefaults& s) { return s.removeObjectForKey("key"); }, std::nullopt},
      {"a value again", [](UserDefaults& s) { return s.setObject(Data::fromString("4"), "key"); },
       Data::fromString("4")},
  };
  EXPECT_EQ(UserDefaultsReader::dataForKey(kSuite, "key"), std::nullopt);
  EXPECT_EQ(UserDefaultsReader::version(kSuite), std::nullopt);
  // Starts as nullopt, the version of a suite that does not exist yet, so the first commit must
  // already differ from it.
  std::optional<UserDefaultsReader::Version> version;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    writeInAnotherProcess(step.write);
    EXPECT_EQ(UserDefaultsReader::dataForKey(kSuite, "key"), step.read);
    // Each commit of the other process moves the version; reading it again does not.
    const auto now = UserDefaultsReader::version(kSuite);
    EXPECT_NE(now, version);
    EXPECT_EQ(UserDefaultsReader::version(kSuite), now);
    version = now;
  }
}

TEST(UserDefaultsReaderTest, ASuiteThatDoesNotExistReadsAsAbsentAndCreatesNothing) {
  testsupport::TemporaryDeviceRoot root;
  // A name with path parts and an empty name read as absent too, just like a valid name without a
  // suite.
  for (const char* name : {kSuite, "../x", "a/b", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(UserDefaultsReader::dataForKey(name, "key"), std::nullopt);
  }
  // A read that opened the database with permission to create it would leave files or directories
  // here.
  EXPECT_TRUE(std::filesystem::is_empty(root.path()));
}

TEST(UserDefaultsReaderTest, AThousandReadsChangeNoFileOfTheSuite) {
  // With the writer's connection still open (the host application running),
  // not even the reader's first open touches a file. When the reader is the
  // suite's only connection, SQLite rebuilds the shared WAL index on opening
  // it; from then on nothing changes.
  for (const bool writerStaysOpen : {true, false}) {
    SCOPED_TRACE(writerStaysOpen ? "writer open" : "writer closed");
    testsupport::TemporaryDeviceRoot root;
    auto writer = UserDefaults::initWithSuiteName(kSuite);
    ASSERT_TRUE(writer && writer->setObject(Data::fromString("value"), "key"));
    if (!writerStaysOpen) {
      // From here on the reader is the only connection. The read below gets its opening, and the
      // index rebuild that comes with it, done before the files are recorded.
      writer.reset();
      ASSERT_EQ(UserDefaultsReader::dataForKey(kSuite, "key"), Data::fromString("value"));
    }
    const std::string preferences = root.path() + "/Preferences";
    const auto before = filesUnder(preferences);
    for (int read = 0; read < 1000; ++read) {
      // ASSERT stops at the first mismatch instead of reporting up to a thousand.
      ASSERT_EQ(UserDefaultsReader::dataForKey(kSuite, "key"), Data::fromString("value"));
    }
    // A watcher's look at the version is a read too.
    ASSERT_TRUE(UserDefaultsReader::version(kSuite));
    // The maps hold the names as well, so a file that appears or vanishes fails the test just as a
    // new size or time does.
    EXPECT_EQ(filesUnder(preferences), before);
    // The writer's guarantees stay: the suite is in WAL mode (header bytes 18 and 19).
    const std::string header =
        testsupport::readFile(UserDefaults::databasePath(kSuite)).substr(18, 2);
    // In an SQLite header these two bytes are the write and read format versions; 2 stands for WAL
    // and 1 for a rollback journal.
    EXPECT_EQ(header, std::string("\2\2"));
  }
}

TEST(UserDefaultsReaderTest, ASuiteRemovedOrReplacedIsReadAfresh) {
  testsupport::TemporaryDeviceRoot root;
  ASSERT_TRUE(UserDefaults::initWithSuiteName(kSuite)->setObject(Data::fromString("old"), "key"));
  ASSERT_EQ(UserDefaultsReader::dataForKey(kSuite, "key"), Data::fromString("old"));
  std::filesystem::remove_all(root.path() + "/Preferences");
  // An open file lives on after it is removed, so a reader that kept using its old connection
  // would still find "old" here.
  EXPECT_EQ(UserDefaultsReader::dataForKey(kSuite, "key"), std::nullopt);
  ASSERT_TRUE(UserDefaults::initWithSuiteName(kSuite)->setObject(Data::fromString("new"), "key"));
  EXPECT_EQ(UserDefaultsReader::dataForKey(kSuite, "key"), Data::fromString("new"));
}

TEST(UserDefaultsReaderTest, AReplacedSuiteHasAnotherVersionWhateverItsOwnCountSays) {
  testsupport::TemporaryDeviceRoot root;
  writeInAnotherProcess(
      [](UserDefaults& suite) { return suite.setObject(Data(std::vector<std::uint8_t>{1}), "k"); });
  const auto first = UserDefaultsReader::version(kSuite);
  ASSERT_TRUE(first);
  (void)UserDefaultsReader::dataForKey(kSuite, "k");
  EXPECT_EQ(UserDefaultsReader::version(kSuite), first) << "a read is no commit";
  const std::string path = UserDefaults::databasePath(kSuite);
  // The copy has the same bytes but is another file, and rename puts it under the old path in one
  // step. What changes is which file lies there, not what it says.
  std::filesystem::copy_file(path, path + ".copy");
  std::filesystem::rename(path + ".copy", path);
  const auto replaced = UserDefaultsReader::version(kSuite);
  ASSERT_TRUE(replaced);
  // Only opening is compared, because a difference between the whole versions could also come from
  // their other parts.
  EXPECT_NE(replaced->opening, first->opening);
}

}  // namespace
}  // namespace platform
