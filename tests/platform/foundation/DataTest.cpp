/*
 * Exercises reading and writing files through Data: what counts as readable, how links are
 * treated, how large files are read in pieces, and what a write leaves behind. Each test works in
 * its own temporary root, writes patterned bytes, reads them back and often lists the directory to
 * reveal leftover files. The failure tests derive from a second fixture that first stores an
 * earlier file and then checks that it survived.
 */
#include "platform/foundation/Data.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/foundation/URL.h"
#include "tests/support/TestSupport.h"

namespace platform {
namespace {

// Lists names only and does not descend into subdirectories. Names starting with a dot are
// included, so a temporary file left behind shows up.
std::set<std::string> entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Byte i is i * 31 + 7 modulo 256: 7, 38, 69 and so on, wrapping from 255 at i = 8 to 30 at i = 9.
// The sequence repeats only after 256 bytes, so most shifted or swapped pieces compare unequal.
Data pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return Data(std::move(bytes));
}

class DataTest : public ::testing::Test {
 protected:
  testsupport::TemporaryDeviceRoot root;
  std::string file(const std::string& name) const { return root.path() + "/" + name; }
};

TEST_F(DataTest, ReadsWholeFilesAndFailsWhenThereIsNone) {
  // A missing file, a directory and a URL that is not a file URL all give no data.
  EXPECT_EQ(Data::contentsOf(URL::fileURL(file("missing"))), std::nullopt);
  EXPECT_EQ(Data::contentsOf(URL::fileURL(root.path())), std::nullopt);
  EXPECT_EQ(Data::contentsOf(*URL::fromString("myapp://now-playing")), std::nullopt);
  { std::ofstream(file("empty")); }
  // An empty file gives empty data, not nullopt, so a caller can tell it from a missing one.
  EXPECT_EQ(Data::contentsOf(URL::fileURL(file("empty"))), Data());
}

// Read as a file, a link at the end is always refused; one on the way only when asked.
TEST_F(DataTest, ReadingAsAFileRefusesLinksAtTheEndAndOnTheWayWhenAsked) {
  std::filesystem::create_directory(file("real"));
  std::ofstream(file("real/cover.jpg")) << "COVER";
  std::filesystem::create_directory_symlink(file("real"), file("linked"));
  std::filesystem::create_symlink(file("real/cover.jpg"), file("link.jpg"));
  // The path through the linked directory appears twice with only the flag changed, so the flag
  // alone decides its outcome. The link at the end appears under both settings and is refused in
  // each.
  const struct {
    const char* name;
    std::string path;
    bool refusesLinksOnTheWay;
    std::optional<std::string> bytes;  // nothing: refused
    const char* problem;               // part of the reason when refused
  } rows[] = {
      {"a file, walked to", file("real/cover.jpg"), true, "COVER", ""},
      {"through a linked directory", file("linked/cover.jpg"), false, "COVER", ""},
      {"through a linked directory, refused", file("linked/cover.jpg"), true, std::nullopt,
       "goes through a symbolic link"},
      {"a link at the end", file("link.jpg"), false, std::nullopt, "it is a symbolic link"},
      {"a link at the end, walked to", file("link.jpg"), true, std::nullopt,
       "it is a symbolic link"},
      {"a relative path, walked to", "real/cover.jpg", true, std::nullopt, "not absolute"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The limit of 100 bytes is far above the five bytes of COVER, so no refusal here comes from
    // size.
    const FileReading reading =
        Data::readFile(URL::fileURL(row.path),
                       {.maximumBytes = 100, .refusesLinksOnTheWay = row.refusesLinksOnTheWay});
    EXPECT_EQ(reading.data ? std::optional(reading.data->toString()) : std::nullopt, row.bytes);
    if (row.bytes) {
      EXPECT_EQ(reading.problem, "");
    } else {
      // Only part of the message has to match, so the reason may also carry a path or other
      // detail.
      EXPECT_NE(reading.problem.find(row.problem), std::string::npos) << reading.problem;
    }
  }
}

TEST_F(DataTest, FilesOfEverySizeReadWholeAndInPieces) {
  // Around the size from which a file stays open and is read when used.
  for (const std::size_t size : {std::size_t{1}, std::size_t{70'000}, Data::kFileBackedBytes - 1,
                                 Data::kFileBackedBytes, 3 * Data::kFileBackedBytes + 5}) {
    SCOPED_TRACE(size);
    // The sizes include one byte, one just over a single piece, both sides of the threshold, and
    // one well past it that is not a multiple of it.
    const Data written = pattern(size);
    const URL url = URL::fileURL(file("blob"));
    ASSERT_TRUE(written.write(url, Data::WritingOptions::atomic));
    const auto read = Data::contentsOf(url);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), size);
    std::vector<std::uint8_t> pieces(size);
    std::size_t offset = 0;
    // Reads until copyBytes returns 0. For 70'000 bytes the steps are 65'521, 4'479 and 0. The
    // full piece length is requested even near the end, so the buffer is large enough only because
    // copyBytes stops at the end of the data.
    for (std::size_t got; (got = read->copyBytes(offset, pieces.data() + offset, 65'521)) > 0;) {
      offset += got;
    }
    EXPECT_EQ(offset, size);
    EXPECT_EQ(Data(std::move(pieces)), written);
    // An atomic writer replaces the file: what was read stays the file as opened.
    ASSERT_TRUE(Data::fromString("replaced").write(url, Data::WritingOptions::atomic));
    EXPECT_EQ(*read, written);
    EXPECT_EQ(read->copyBytes(size, pieces.data(), 1), 0u);
  }
}

TEST_F(DataTest, ALargeFileIsCopiedFromItsFileWithoutBeingHeldWhole) {
  // Sparse but for its first and last bytes, so only the copy costs disk.
  const std::size_t size = 24 * 1024 * 1024;
  const URL source = URL::fileURL(file("large"));
  ASSERT_TRUE(pattern(1000).write(source, Data::WritingOptions::none));
  // Extends the file with a hole to one byte short of the full size; appending 'E' then brings it
  // to exactly 24 MiB.
  std::filesystem::resize_file(source.path(), size - 1);
  {
    std::ofstream tail(source.path(), std::ios::binary | std::ios::app);
    tail << 'E';
  }
  const auto read = Data::contentsOf(source);
  ASSERT_TRUE(read);
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  const URL copy = URL::fileURL(file("copy"));
  ASSERT_TRUE(read->write(copy, Data::WritingOptions::atomic));
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the peak so far, in kilobytes on Linux, so the difference is what the copy added
  // to it. The bound of 8 MiB is a third of the file.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes more at the peak";
  // Compared only after the second measurement, so memory used for comparing is not counted.
  EXPECT_EQ(Data::contentsOf(copy), read);
}

TEST_F(DataTest, WritesReplaceTheFileWholeAndLeaveNothingBehind) {
  const auto url = URL::fileURL(file("art.jpg"));
  for (const auto options : {Data::WritingOptions::atomic, Data::WritingOptions::none}) {
    SCOPED_TRACE(static_cast<int>(options));
    // Larger than one read chunk, then shorter, so a stale tail would show.
    ASSERT_TRUE(pattern(300'000).write(url, options));
    EXPECT_EQ(Data::contentsOf(url), pattern(300'000));
    ASSERT_TRUE(pattern(10).write(url, options));
    EXPECT_EQ(Data::contentsOf(url), pattern(10));
    ASSERT_TRUE(Data().write(url, options));
    EXPECT_EQ(Data::contentsOf(url), Data());
    // The only name left must be the target, so a temporary that was not renamed or removed fails
    // here.
    EXPECT_EQ(entries(root.path()), std::set<std::string>{"art.jpg"});
    struct stat info {};
    ASSERT_EQ(::stat(url.path().c_str(), &info), 0);
    // The file is readable and writable by its owner alone, whichever option wrote it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Removed so that the second option also starts without an existing file.
    std::filesystem::remove(url.path());
  }
}

// Root ignores mode bits, so a read-only directory only holds for other users.
bool permissionsAreEnforced(const std::string& directory) {
  const std::string probe = directory + "/probe";
  // Tries to create a file, so the caller must have taken away write permission first. A failed
  // open counts as enforced; a successful one is closed and deleted again, so the listing
  // afterwards is not disturbed.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
  if (fd < 0) return true;
  ::close(fd);
  ::unlink(probe.c_str());
  return false;
}

// A write that fails inside the container must leave the earlier file and no temporary.
class FailedWriteTest : public DataTest {
 protected:
  // Stores 100 patterned bytes as the earlier state; the failing writes use 5000, so the two
  // cannot be confused.
  void SetUp() override {
    std::filesystem::create_directory(directory);
    ASSERT_TRUE(pattern(100).write(url, Data::WritingOptions::atomic));
  }
  // Gives write permission back, without which an ordinary user could not delete the file inside.
  // It runs after a skipped test too.
  void TearDown() override { ::chmod(directory.c_str(), 0700); }
  void expectEarlierStateKept() const {
    EXPECT_EQ(Data::contentsOf(url), pattern(100));
    EXPECT_EQ(entries(directory), std::set<std::string>{"art.jpg"});
  }
  // Members are initialised in declaration order after the base's root: directory needs root, and
  // url needs directory, so keep this order.
  const std::string directory = file("container");
  const URL url = URL::fileURL(directory + "/art.jpg");
};

TEST_F(FailedWriteTest, ReadOnlyDirectory) {
  ::chmod(directory.c_str(), 0500);
  if (!permissionsAreEnforced(directory)) {
    GTEST_SKIP() << "running as root: directory modes are not enforced";
  }
  EXPECT_FALSE(pattern(5000).write(url, Data::WritingOptions::atomic));
  expectEarlierStateKept();
}

TEST_F(FailedWriteTest, FileSizeLimit) {
  // In a child, so the limit and the ignored SIGXFSZ stay out of this process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process; ignored, it lets the write fail with an error that
    // the code can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 1024 bytes is less than the 5000 to be written, so the file cannot be completed. The child
    // leaves through _exit, which runs no destructors, so it does not tear down the fixture it
    // shares with the parent.
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(pattern(5000).write(url, Data::WritingOptions::atomic) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child exits with 0 when write returned false, so 0 is the wanted result here. Death by a
  // signal fails the WIFEXITED part.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the write was not reported as failed";
  expectEarlierStateKept();
}

TEST_F(DataTest, WritingOverADirectoryFailsAndLeavesIt) {
  const std::string target = file("art.jpg");
  std::filesystem::create_directory(target);
  { std::ofstream(target + "/inside") << "kept"; }
  for (const auto options : {Data::WritingOptions::atomic, Data::WritingOptions::none}) {
    SCOPED_TRACE(static_cast<int>(options));
    EXPECT_FALSE(pattern(10).write(URL::fileURL(target), options));
    // The directory holds a file, so this also shows that its contents were not cleared to make
    // room.
    EXPECT_EQ(testsupport::readFile(target + "/inside"), "kept");
    EXPECT_EQ(entries(root.path()), std::set<std::string>{"art.jpg"});
  }
  // The path ends in a slash and so names no file to write.
  EXPECT_FALSE(pattern(10).write(URL::fileURL(root.path() + "/"), Data::WritingOptions::atomic));
}

TEST_F(DataTest, AnAtomicWriteSweepsTemporariesOfDeadWritersOnly) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  // Once the child has been waited for, its pid no longer belongs to a process, which makes it
  // usable as a dead writer's.
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string deadName = ".art.jpg.tmp-" + std::to_string(dead) + "-0123456789abcdef";
  const std::string liveName = ".art.jpg.tmp-" + std::to_string(::getpid()) + "-0123456789abcdef";
  // Each name departs from deadName in one respect: another target file, an ending that is not
  // sixteen hex digits, or no leading dot. None may be swept, although the pid in them is dead.
  const std::set<std::string> foreign = {
      ".other.jpg.tmp-" + std::to_string(dead) + "-0123456789abcdef",
      ".art.jpg.tmp-" + std::to_string(dead) + "-notours",
      "art.jpg.tmp-" + std::to_string(dead) + "-0123456789abcdef",
  };
  for (const auto& name : foreign) std::ofstream(file(name)) << "x";
  std::ofstream(file(deadName)) << "x";
  std::ofstream(file(liveName)) << "x";

  ASSERT_TRUE(pattern(10).write(URL::fileURL(file("art.jpg")), Data::WritingOptions::atomic));
  // Of the names created above, only deadName is missing from the expected set. liveName stays
  // because its pid is that of this running process.
  auto expected = foreign;
  expected.insert({"art.jpg", liveName});
  EXPECT_EQ(entries(root.path()), expected);
}

}  // namespace
}  // namespace platform
